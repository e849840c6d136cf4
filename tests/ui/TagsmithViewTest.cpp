#include "ui/TagsmithView.h"

#include "UiTestSupport.h"
#include "app/ErrorLog.h"
#include "app/TagsmithDoc.h"
#include "app/settings/Settings.h"
#include "app/texts/Texts.h"
#include "ui/CommandIds.h"
#include "ui/QtMessageTarget.h"
#include "ui/UiText.h"

#include "support/EbookMakers.h"
#include "support/PdfMakers.h"
#include "support/QpdfFixtures.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

const std::string kEbook = std::string(TAGSMITH_SOURCE_DIR) + "/examples/ebook.pdf";

struct SeenMessage {
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with OK and tells what it said.
std::shared_ptr<SeenMessage> AnswerMessageBox()
{
    auto seen = std::make_shared<SeenMessage>();
    AnswerNextModal([seen](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen->shown = true;
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
        }
        modal->close();
    });
    return seen;
}

// What the save dialog proposed before it was answered.
struct SeenSaveDialog {
    bool shown = false;
    QString proposedName;
    QStringList filters;
    QString defaultSuffix;
    bool confirmsOverwrite = false;
};

// Answers the next file dialog with `path` (or cancels it when empty).
std::shared_ptr<SeenSaveDialog> AnswerFileDialog(const QString& path)
{
    auto seen = std::make_shared<SeenSaveDialog>();
    AnswerNextModal([seen, path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        seen->shown = true;
        seen->proposedName = dialog->selectedFiles().value(0);
        seen->filters = dialog->nameFilters();
        seen->defaultSuffix = dialog->defaultSuffix();
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as a user would: selectFile leaves a focused name field alone.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });
    return seen;
}

// Runs a command that is expected to open no modal window; one that opens
// anyway is closed at once. True when none opened.
bool RunsWithoutModal(const std::function<void()>& command)
{
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    closer.start(20);
    command();
    return !opened;
}

class TagsmithViewTest : public ::testing::Test {
protected:
    TagsmithViewTest()
        : m_previousKey(GetSettingsKey()),
          m_previousLog(CErrorLog::OverrideDefaultPath(m_temp.File("tagsmith.log")))
    {
        // Nothing of the user's settings is read or written.
        SetSettingsKey(L"");
        m_doc = std::make_unique<CHoldableDoc>();
        m_view = std::make_unique<CTagsmithView>(*m_doc);
        m_target =
            std::make_unique<CQtMessageTarget>(m_view.get(), [view = m_view.get()](const PostedMessage& m) {
                // As the main window does.
                if (m.message == WM_JOB_STATE)
                    view->OnJobStateChanged();
                else if (m.message == WM_JOB_DONE)
                    view->ClearWaitCursor();
            });
        m_doc->AddListener(m_target.get());
        m_view->resize(500, 300);
        m_view->show();
        m_view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    ~TagsmithViewTest() override
    {
        // The controller goes first: its last messages still find the view.
        m_doc.reset();
        m_view.reset();
        m_target.reset();
        SetLanguage(kLanguageEnglish);
        SetSettingsKey(m_previousKey);
        CErrorLog::OverrideDefaultPath(m_previousLog);
    }

    // Waits for the running job and lets the view hear about its end.
    void FinishJob()
    {
        ASSERT_TRUE(WaitUntil([this] { return m_doc->IsIdleForInput(); }));
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    void Load(const std::string& path)
    {
        m_view->LoadPath(QString::fromStdString(path));
        FinishJob();
        ASSERT_EQ(m_doc->GetState(), JobState::Loaded) << path;
    }

    // A copy of the e-book in the test's folder, so that whatever is saved
    // next to it stays there.
    std::string EbookCopy(const std::string& name = "ebook.pdf")
    {
        const std::string copy = m_temp.File(name);
        std::filesystem::copy_file(kEbook, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

    void Fill(const std::vector<QString>& values)
    {
        ASSERT_EQ(m_view->RowCount(), static_cast<int>(values.size()));
        for (int i = 0; i < m_view->RowCount(); ++i)
            m_view->RowEdit(i)->setText(values[static_cast<std::size_t>(i)]);
    }

    // Brand, answering its reminder; false when it did not say "remember".
    bool BrandAnswered()
    {
        auto seen = AnswerMessageBox();
        m_view->Brand();
        return seen->shown && seen->text == UiText(UiString::RememberToSave) &&
               seen->icon == QMessageBox::Information && m_doc->GetState() == JobState::Ready;
    }

    std::shared_ptr<SeenSaveDialog> SaveAs(const std::string& path)
    {
        auto seen = AnswerFileDialog(QString::fromStdString(path));
        m_view->Save();
        return seen;
    }

    QWidget* FocusedWidget() const { return m_view->window()->focusWidget(); }

    bool IsWaitCursor() const
    {
        return m_view->testAttribute(Qt::WA_SetCursor) && m_view->cursor().shape() == Qt::WaitCursor;
    }

    ScopedTempDir m_temp;
    std::wstring m_previousKey;
    std::filesystem::path m_previousLog;
    std::unique_ptr<CQtMessageTarget> m_target;
    std::unique_ptr<CTagsmithView> m_view;
    std::unique_ptr<CHoldableDoc> m_doc;
};

} // namespace

TEST_F(TagsmithViewTest, FormHasARowPerTagWithAStarWhereThereIsNoDefault)
{
    EXPECT_EQ(m_view->RowCount(), 0);
    EXPECT_TRUE(m_view->Banner()->isVisibleTo(m_view.get()));
    EXPECT_FALSE(m_view->MandatoryNote()->isVisibleTo(m_view.get()));

    Load(kEbook);
    ASSERT_EQ(m_view->RowCount(), 4);
    const QStringList names = {"Your Name", "Email", "Website", "Affiliate"};
    const bool starred[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(m_view->RowLabel(i)->text(), names[i]);
        EXPECT_EQ(m_view->RowLabel(i)->toolTip(), names[i]);
        EXPECT_TRUE(m_view->RowEdit(i)->text().isEmpty());
        EXPECT_TRUE(m_view->RowEdit(i)->isVisibleTo(m_view.get()));
        EXPECT_EQ(m_view->RowStar(i) != nullptr, starred[i]);
        if (starred[i]) {
            EXPECT_EQ(m_view->RowStar(i)->text(), "*");
            EXPECT_TRUE(m_view->RowStar(i)->isVisibleTo(m_view.get()));
            EXPECT_EQ(m_view->RowStar(i)->y(), m_view->RowEdit(i)->y());
        }
        // Label left of the middle, edit from the middle on.
        EXPECT_LE(m_view->RowLabel(i)->geometry().right(), m_view->viewport()->width() / 2);
        EXPECT_EQ(m_view->RowEdit(i)->x(), m_view->viewport()->width() / 2);
        if (i > 0) {
            EXPECT_GT(m_view->RowEdit(i)->y(), m_view->RowEdit(i - 1)->geometry().bottom());
        }
    }
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(0));
    EXPECT_EQ(m_view->MandatoryNote()->text(), "All fields marked with a * are mandatory.");
    EXPECT_TRUE(m_view->MandatoryNote()->isVisibleTo(m_view.get()));
    EXPECT_FALSE(m_view->Banner()->isVisibleTo(m_view.get()));
    // Room to spare: the note sits at the bottom of the view.
    EXPECT_EQ(m_view->MandatoryNote()->geometry().bottom(), m_view->viewport()->height() - 5);
}

TEST_F(TagsmithViewTest, InstructionFollowsTheJobState)
{
    EXPECT_EQ(m_view->InstructionLine()->text(), "Drag'n'Drop your brandable PDF file into this window.");

    m_doc->Hold();
    m_view->LoadPath(QString::fromStdString(kEbook));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_view->InstructionLine()->text(), "Processing... Please wait.");
    EXPECT_TRUE(IsWaitCursor());
    m_doc->Release();
    FinishJob();
    ASSERT_EQ(m_doc->GetState(), JobState::Loaded);
    // The e-book has fields with defaults.
    EXPECT_EQ(m_view->InstructionLine()->text(),
              "Enter your own information into the fields below.\nIf you don't have a value, simply "
              "leave blank.");
    EXPECT_FALSE(IsWaitCursor());

    Fill({"Jane Roe", "", "", "jane42"});
    ASSERT_TRUE(BrandAnswered());

    // A save that cannot write its file: Branding while it runs (no rows
    // shown), then Ready again with the values as typed.
    m_doc->Hold();
    SaveAs(m_temp.File("no-such-folder/out.pdf"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_doc->GetState(), JobState::Branding);
    EXPECT_FALSE(m_view->RowEdit(0)->isVisibleTo(m_view.get()));
    EXPECT_EQ(m_view->InstructionLine()->text(), "Processing... Please wait.");
    m_doc->Release();
    FinishJob();
    EXPECT_EQ(m_doc->GetState(), JobState::Ready);
    EXPECT_TRUE(m_view->InstructionLine()->text().isEmpty());
    ASSERT_EQ(m_view->RowCount(), 4);
    EXPECT_TRUE(m_view->RowEdit(0)->isVisibleTo(m_view.get()));
    EXPECT_EQ(m_view->RowEdit(0)->text(), "Jane Roe");
    EXPECT_EQ(m_view->RowEdit(3)->text(), "jane42");

    // Saved again where it can be written, the copy has those values.
    const std::string output = m_temp.File("second-try.pdf");
    SaveAs(output);
    FinishJob();
    EXPECT_EQ(m_doc->GetState(), JobState::Idle);
    const std::string text = PdfToText(output);
    for (const char* value : {"Jane Roe", "jane42"})
        EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
    EXPECT_EQ(text.find("-8-"), std::string::npos) << text;
}

TEST_F(TagsmithViewTest, EmptyRequiredFieldStopsBrandAndSaveWithAWarning)
{
    Load(kEbook);
    Fill({"", "", "", "jane42"});
    m_view->RowEdit(3)->setFocus();

    auto seen = AnswerMessageBox();
    m_view->Brand();
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->caption, "Tessaril Zereduvav Emberly Edition");
    EXPECT_EQ(seen->text, "Please, fill all required fields!\nThese fields are marked with * sign.");
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(0));
    EXPECT_EQ(m_doc->GetState(), JobState::Loaded);

    // Fields with a default value may stay empty.
    m_view->RowEdit(0)->setText("Jane Roe");
    ASSERT_TRUE(BrandAnswered());

    // Save checks again before it asks for a file name.
    m_view->RowEdit(3)->clear();
    seen = AnswerMessageBox();
    m_view->Save();
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(3));
    EXPECT_EQ(m_doc->GetState(), JobState::Ready);
}

TEST_F(TagsmithViewTest, SaveWritesTheValuesIntoACopyThatQpdfAccepts)
{
    Load(EbookCopy());
    Fill({"Jane Roe", "jane@example.org", "https://jane.example", "jane42"});
    ASSERT_TRUE(BrandAnswered());

    const std::string output = m_temp.File("branded.pdf");
    auto dialog = SaveAs(output);
    ASSERT_TRUE(dialog->shown);
    EXPECT_EQ(dialog->proposedName.toStdString(), m_temp.File("ebook_Rebranded.pdf"));
    EXPECT_EQ(dialog->filters, QStringList{"PDF Files (*.pdf)"});
    EXPECT_EQ(dialog->defaultSuffix, "pdf");
    EXPECT_TRUE(dialog->confirmsOverwrite);
    EXPECT_TRUE(IsWaitCursor());
    FinishJob();

    // A saved document leaves the form for the next file.
    EXPECT_EQ(m_doc->GetState(), JobState::Idle);
    EXPECT_EQ(m_view->RowCount(), 0);
    EXPECT_EQ(m_view->InstructionLine()->text(), "Drag'n'Drop your brandable PDF file into this window.");
    EXPECT_TRUE(m_view->Banner()->isVisibleTo(m_view.get()));

    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    const std::string text = PdfToText(output);
    for (const char* value : {"Jane Roe", "jane@example.org", "https://jane.example", "jane42"})
        EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
    EXPECT_EQ(text.find("-8-"), std::string::npos) << text;
    const std::vector<std::string> targets = QpdfLinkTargets(output);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "https://jane.example"), targets.end());
}

TEST_F(TagsmithViewTest, WithoutProcessAllTagsTextOnlyRowsAreHiddenUncheckedButStillPassed)
{
    m_doc->ProcessAllTags = false;
    Load(EbookCopy());
    // The first field that can be typed into has the focus.
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(2));
    // "Your Name" and "Email" occur only in page text.
    EXPECT_FALSE(m_view->RowEdit(0)->isVisibleTo(m_view.get()));
    EXPECT_FALSE(m_view->RowStar(0)->isVisibleTo(m_view.get()));
    EXPECT_FALSE(m_view->RowLabel(1)->isVisibleTo(m_view.get()));
    EXPECT_TRUE(m_view->RowEdit(2)->isVisibleTo(m_view.get()));
    EXPECT_TRUE(m_view->RowEdit(3)->isVisibleTo(m_view.get()));
    // The shown rows close up at the top: where the first row is with all
    // rows shown.
    const int topRow = m_view->RowEdit(2)->y();
    m_doc->ProcessAllTags = true;
    m_view->LayOut();
    EXPECT_EQ(m_view->RowEdit(0)->y(), topRow);
    m_doc->ProcessAllTags = false;
    m_view->LayOut();

    // The hidden required field is not asked for; the shown one is.
    auto seen = AnswerMessageBox();
    m_view->Brand();
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(3));

    Fill({"", "", "https://jane.example", "jane42"});
    ASSERT_TRUE(BrandAnswered());
    const std::string output = m_temp.File("links-only.pdf");
    SaveAs(output);
    FinishJob();
    ASSERT_EQ(m_doc->GetState(), JobState::Idle);

    // Only the link targets changed. Had the hidden rows' values been left
    // out, the values would have gone to the wrong fields.
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(output) + " >/dev/null 2>&1").exitCode, 0);
    const std::vector<std::string> targets = QpdfLinkTargets(output);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "https://jane.example"), targets.end());
    bool affiliateReplaced = false;
    for (const std::string& target : targets)
        affiliateReplaced = affiliateReplaced || target.find("jane42") != std::string::npos;
    EXPECT_TRUE(affiliateReplaced);
    EXPECT_NE(PdfToText(output).find("-8-Your Name-8-"), std::string::npos);
}

TEST_F(TagsmithViewTest, TabAndShiftTabGoRoundTheFields)
{
    Load(kEbook);
    QLineEdit* first = m_view->RowEdit(0);
    QLineEdit* last = m_view->RowEdit(3);

    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(FocusedWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedWidget(), last);

    m_view->NextField();
    EXPECT_EQ(FocusedWidget(), first);
    m_view->NextField();
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(1));
    m_view->PreviousField();
    m_view->PreviousField();
    EXPECT_EQ(FocusedWidget(), last);

    // Hidden rows cannot take the focus and are passed over.
    m_doc->ProcessAllTags = false;
    m_view->LayOut();
    m_view->NextField();
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(2));
    m_view->PreviousField();
    EXPECT_EQ(FocusedWidget(), last);
}

TEST_F(TagsmithViewTest, ClipboardCommandsWorkOnTheFocusedField)
{
    Load(kEbook);
    QLineEdit* name = m_view->RowEdit(0);
    QLineEdit* affiliate = m_view->RowEdit(3);
    name->setText("Jane Roe");
    name->setFocus();
    name->selectAll();
    m_view->Cut();
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "Jane Roe");
    m_view->Undo();
    EXPECT_EQ(name->text(), "Jane Roe");

    affiliate->setFocus();
    m_view->Paste();
    EXPECT_EQ(affiliate->text(), "Jane Roe");
    affiliate->setSelection(0, 4);
    m_view->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "Jane");
}

TEST_F(TagsmithViewTest, DroppedFileLoadsWhenItIsAPdf)
{
    // Copies of the e-book under other names.
    const std::string upper = EbookCopy("Book.PDF");
    const std::string second = EbookCopy("second.pdf");
    const std::string text = m_temp.File("notes.txt");
    WriteFileBytes(text, "not a PDF");

    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool loads;
    };
    const Case cases[] = {
        {"a .txt file is ignored", {text}, false},
        {"a .PDF file loads", {upper}, true},
        {"of several files only the first loads", {second, upper}, true},
        {"a .txt first is ignored though a PDF follows", {text, second}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QUrl> urls;
        for (const std::string& file : c.files)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(file)));
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(100, 150);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(IsWaitCursor(), c.loads);
        FinishJob();
        if (c.loads) {
            EXPECT_EQ(m_doc->GetState(), JobState::Loaded);
            EXPECT_EQ(m_doc->GetDocumentTitle(), WideFromUtf8(c.files.front()));
            EXPECT_EQ(m_view->RowCount(), 4);
        }
    }

    // A drag that brings no local file is refused.
    QMimeData web;
    web.setUrls({QUrl("https://example.com/book.pdf")});
    QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(TagsmithViewTest, DocumentWithoutTagsShowsTheBannerAndAPlainInstruction)
{
    const std::string pdf = WriteHandMadePdf(m_temp.File("plain.pdf"),
                                             {HandPage{{"BT /F1 12 Tf 72 700 Td (No tags here) Tj ET"}}});
    Load(pdf);
    EXPECT_EQ(m_view->RowCount(), 0);
    EXPECT_EQ(m_view->InstructionLine()->text(), "Enter your own information into the fields below.");
    EXPECT_FALSE(m_view->MandatoryNote()->isVisibleTo(m_view.get()));
    QLabel* banner = m_view->Banner();
    EXPECT_TRUE(banner->isVisibleTo(m_view.get()));
    // In the bottom right corner of the view, whatever the picture's size.
    EXPECT_EQ(banner->geometry().right(), m_view->viewport()->width() - 1);
    EXPECT_EQ(banner->geometry().bottom(), m_view->viewport()->height() - 1);
    EXPECT_EQ(banner->size(), banner->pixmap().size());
}

TEST_F(TagsmithViewTest, ManyFieldsScrollAndTheNoteFollowsTheLastRow)
{
    const QString longName = "A field whose name is far too long for the left half of a small window";
    std::string page =
        "BT /F1 10 Tf 72 760 Td 14 TL (-8-Name$Nobody-8-) Tj T* (-8-" + longName.toStdString() + "-8-) Tj T*";
    for (int i = 1; i <= 30; ++i)
        page += " (-8-Field " + std::to_string(i) + "-8-) Tj T*";
    page += " ET";
    Load(WriteHandMadePdf(m_temp.File("many.pdf"), {HandPage{{page}}}));

    ASSERT_EQ(m_view->RowCount(), 32);
    EXPECT_EQ(m_view->RowLabel(0)->text(), "Name");
    EXPECT_EQ(m_view->RowStar(0), nullptr);
    // A long name is cut with an ellipsis; the tooltip tells it whole.
    QLabel* longLabel = m_view->RowLabel(1);
    EXPECT_TRUE(longLabel->text().endsWith(QChar(0x2026))) << longLabel->text().toStdString();
    EXPECT_LE(longLabel->fontMetrics().horizontalAdvance(longLabel->text()), longLabel->width());
    EXPECT_EQ(longLabel->toolTip(), longName);

    QWidget* content = m_view->widget();
    EXPECT_GT(content->height(), m_view->viewport()->height());
    EXPECT_GT(m_view->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(m_view->horizontalScrollBar()->isVisible());
    const QRect lastRow = m_view->RowEdit(31)->geometry();
    const QRect note = m_view->MandatoryNote()->geometry();
    EXPECT_TRUE(m_view->MandatoryNote()->isVisibleTo(m_view.get()));
    EXPECT_GT(note.top(), lastRow.bottom());
    EXPECT_LE(note.bottom(), content->height());
    // Every star stays inside the content, right of its edit.
    EXPECT_LE(m_view->RowStar(31)->geometry().right(), content->width());
    EXPECT_GT(m_view->RowStar(31)->x(), lastRow.right());

    // Moving to the last field scrolls it into view.
    m_view->RowEdit(0)->setFocus();
    m_view->PreviousField();
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(31));
    EXPECT_GT(m_view->verticalScrollBar()->value(), 0);
}

TEST_F(TagsmithViewTest, SaveProposesTheDocumentNameWithTheLanguagesSuffix)
{
    Load(EbookCopy("my.book.pdf"));
    Fill({"Jane Roe", "", "", "jane42"});
    ASSERT_TRUE(BrandAnswered());

    auto english = SaveAs("");
    EXPECT_EQ(english->proposedName.toStdString(), m_temp.File("my.book_Rebranded.pdf"));

    SetLanguage(kLanguageGerman);
    m_view->ReloadTexts();
    EXPECT_EQ(m_view->MandatoryNote()->text(), "Alle mit * markierte Felder sind obligatorisch.");
    auto german = SaveAs("");
    EXPECT_EQ(german->proposedName.toStdString(), m_temp.File("my.book_Rebrandet.pdf"));
    EXPECT_EQ(german->filters, QStringList{"PDF Datei (*.pdf)"});

    SetLanguage(kLanguageEnglish);
    m_view->ReloadTexts();
    EXPECT_EQ(m_view->MandatoryNote()->text(), "All fields marked with a * are mandatory.");
    // Cancelled dialogs change nothing.
    EXPECT_EQ(m_doc->GetState(), JobState::Ready);
    EXPECT_FALSE(IsWaitCursor());
}

TEST_F(TagsmithViewTest, CommandsDoNothingInStatesThatDoNotAllowThem)
{
    // Idle: nothing to brand, save or replace.
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Brand(); }));
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Save(); }));
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->ReplaceFont(); }));

    // Loaded: not saved before Brand.
    Load(kEbook);
    Fill({"Jane Roe", "", "", "jane42"});
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Save(); }));

    // Ready: not branded twice, no font replacement.
    ASSERT_TRUE(BrandAnswered());
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Brand(); }));
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->ReplaceFont(); }));

    // Loading: no second file, and the form is not to be edited.
    m_view->RowEdit(1)->setFocus();
    m_doc->Hold();
    m_view->LoadPath(QString::fromStdString(kEbook));
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Open(); }));
    m_view->LoadPath("/no/such/file.pdf");
    m_view->NextField();
    EXPECT_EQ(FocusedWidget(), m_view->RowEdit(1));
    QApplication::clipboard()->setText("pasted");
    m_view->Paste();
    EXPECT_TRUE(m_view->RowEdit(1)->text().isEmpty());
    m_doc->Release();
    FinishJob();
    EXPECT_EQ(m_doc->GetState(), JobState::Loaded);
    EXPECT_EQ(m_doc->GetDocumentTitle(), WideFromUtf8(kEbook));
}

TEST_F(TagsmithViewTest, OpenLoadsTheChosenFile)
{
    auto seen = AnswerFileDialog(QString::fromStdString(kEbook));
    m_view->Open();
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->filters, QStringList{"PDF Files (*.pdf)"});
    FinishJob();
    EXPECT_EQ(m_doc->GetState(), JobState::Loaded);
    EXPECT_EQ(m_view->RowCount(), 4);
}

TEST_F(TagsmithViewTest, ReplaceFontOffersTheFieldsFontsAndRebuildsTheForm)
{
    Load(kEbook);
    m_view->RowEdit(0)->setText("typed before");
    // A copy: the metrics file is written beside the font.
    const std::string font = m_temp.File("Serif.ttf");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", font);

    QStringList offered;
    AnswerNextModal([&offered, &font](QWidget* modal) {
        auto* combo = modal->findChild<QComboBox*>("fontNameCombo");
        for (int i = 0; combo != nullptr && i < combo->count(); ++i)
            offered.append(combo->itemText(i));
        combo->setCurrentIndex(combo->findText("Times-Roman"));
        modal->findChild<QLineEdit*>("trueTypePathEdit")->setText(QString::fromStdString(font));
        qobject_cast<QDialog*>(modal)->accept();
    });
    m_doc->Hold();
    m_view->ReplaceFont();
    // One item per distinct font of the fields: the affiliate tag's last
    // occurrence is a link, which has none.
    EXPECT_EQ(offered, (QStringList{"", "Times-Roman"}));

    // While the job runs the state stays Loaded, but the form waits as it
    // does for a save: no rows, no commands.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_doc->GetState(), JobState::Loaded);
    EXPECT_FALSE(m_doc->IsIdleForInput());
    EXPECT_FALSE(m_view->RowEdit(0)->isVisibleTo(m_view.get()));
    EXPECT_EQ(m_view->InstructionLine()->text(), "Processing... Please wait.");
    EXPECT_TRUE(IsWaitCursor());
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->Brand(); }));
    EXPECT_TRUE(RunsWithoutModal([this] { m_view->ReplaceFont(); }));
    m_doc->Release();

    // It ends in Loaded again, which rebuilds the form empty.
    FinishJob();
    ASSERT_EQ(m_doc->GetState(), JobState::Loaded) << ToQString(m_doc->GetErrorText()).toStdString();
    ASSERT_EQ(m_view->RowCount(), 4);
    EXPECT_TRUE(m_view->RowEdit(0)->text().isEmpty());
    EXPECT_TRUE(m_view->RowEdit(0)->isVisibleTo(m_view.get()));
    EXPECT_FALSE(IsWaitCursor());
}
