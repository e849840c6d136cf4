#pragma once

// The whole object model in one include.
#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfBoolean.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfDictionaryEntry.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNull.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfObject.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfString.h"
