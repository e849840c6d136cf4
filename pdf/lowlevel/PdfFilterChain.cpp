/*
 * Picks the decoder for a stream from its dictionary. CreateFilterChain finds the filter name and
 * its parameters, unwrapping one-element arrays, and CreateFilter builds the Flate stream. A null
 * result comes before anything has taken hold of the stream, so the caller still owns it.
 */
#include "pdf/lowlevel/PdfFilterChain.h"

#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfObject2.h"

CPdfStream2* CreateFilterChain(CPdfStream2* stream, CPdfDictionary2* dict)
{
    if (!stream)
        return nullptr;
    CPdfObject2 filter;
    CPdfObject2 params;
    if (dict) {
        dict->Lookup("Filter", filter);
        // The short keys F and DP are consulted only when the long ones give Null.
        if (filter.IsNull())
            dict->Lookup("F", filter);
        dict->Lookup("DecodeParms", params);
        if (params.IsNull())
            dict->Lookup("DP", params);
    } else {
        filter.InitNull();
    }
    if (filter.IsNull())
        return stream;
    if (filter.IsName())
        return CreateFilter(filter.GetName(), stream, params);
    if (filter.IsArray() && filter.GetArray()->GetCount() == 1) {
        CPdfObject2 first;
        filter.GetArray()->Get(0, first);
        if (!first.IsName())
            return nullptr;
        // A filter array pairs with a parameter array; its one entry holds
        // the parameters of the one filter.
        if (params.IsArray() && params.GetArray()->GetCount() == 1) {
            // A separate object receives the entry, so params still holds the array while it is
            // being read.
            CPdfObject2 firstParams;
            params.GetArray()->Get(0, firstParams);
            params = firstParams;
        }
        return CreateFilter(first.GetName(), stream, params);
    }
    // Reached by arrays with no entry or several, and by a filter that is neither name nor array.
    return nullptr;
}

CPdfStream2* CreateFilter(const std::string& name, CPdfStream2* stream, const CPdfObject2& params)
{
    if (name != "FlateDecode" && name != "Fl")
        return nullptr;
    int predictor = 1;
    int columns = 1;
    int colors = 1;
    int bitsPerComponent = 8;
    if (params.IsDict()) {
        CPdfDictionary2* dict = params.GetDict();
        CPdfObject2 value;
        // Each number is taken out before the next Lookup overwrites value. Predictor 1 means no
        // prediction.
        predictor = dict->Lookup("Predictor", value).GetIntOr(1);
        columns = dict->Lookup("Columns", value).GetIntOr(1);
        colors = dict->Lookup("Colors", value).GetIntOr(1);
        bitsPerComponent = dict->Lookup("BitsPerComponent", value).GetIntOr(8);
    }
    return new CPdfFlateStream(stream, predictor, columns, colors, bitsPerComponent);
}
