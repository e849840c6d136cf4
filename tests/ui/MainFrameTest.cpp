// The main window as a user drives it: menus, keys, the toolbar, the job's
// progress, recent files, languages and closing, on real files.
#include "UiTestSupport.h"
#include "app/AppTestSupport.h"
#include "app/ConsoleTestSupport.h"

#include "app/TagsmithDoc.h"
#include "app/settings/Settings.h"
#include "app/texts/Texts.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/TagsmithView.h"
#include "ui/UiText.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(TAGSMITH_SOURCE_DIR) + "/examples/ebook.pdf";

// Every test keeps its settings and log in a scratch folder of its own.
class MainFrameTest : public ::testing::Test {
protected:
    // The three overrides point into the scratch folder, so the folder must exist before them.
    // Members are built in the order of their declaration, which puts m_scratch first.
    MainFrameTest()
        : m_config("XDG_CONFIG_HOME", (m_scratch.Path() / "config").string()),
          m_state("XDG_STATE_HOME", (m_scratch.Path() / "state").string()),
          m_cache("XDG_CACHE_HOME", (m_scratch.Path() / "cache").string())
    {
        CErrorLog::OverrideDefaultPath(m_scratch.Path() / "tagsmith.log");
        // Settings key and language are state of the whole process, so each test sets them anew
        // instead of taking over what an earlier one left.
        SetSettingsKey(kDefaultSettingsKey);
        SetLanguage(kLanguageEnglish);
    }
    ~MainFrameTest() override { CErrorLog::OverrideDefaultPath({}); }

    // Frames made in one test share m_controller, so a second frame meets the state the first one
    // left in it. The frame must be gone before the fixture is, which the local unique_ptr in each
    // test sees to.
    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(
            m_controller, QStringLiteral("https://www.tessaril.example/EmberlyEdition/"),
            QStringLiteral("https://www.tessaril.example/EmberlyEdition/TellAFriend.html"));
        // Addresses are recorded in m_opened instead of going to a browser.
        frame->openAddress = [this](const QString& address) { m_opened.push_back(address); };
        frame->show();
        frame->activateWindow();
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }

    bool WaitForState(JobState state)
    {
        return WaitUntil([&] { return m_controller.GetState() == state; });
    }

    // Loads a file as the Open command would and waits for the form.
    void Load(CMainFrame& frame, const std::string& path)
    {
        frame.GetView()->LoadPath(QString::fromStdString(path));
        // A failed ASSERT leaves Load but not the test that called it; the test goes on with a
        // form that was not loaded. The error text in the message then tells why.
        ASSERT_TRUE(WaitForState(JobState::Loaded)) << ToQString(m_controller.GetErrorText()).toStdString();
        // Delivers the events still queued when the state changed, so that the form and the
        // commands are up to date before the caller looks at them.
        QApplication::processEvents();
    }

    std::string Scratch(const std::string& name) const { return (m_scratch.Path() / name).string(); }

    // Must stay before the overrides, whose paths are made from it. Members are destroyed in
    // reverse order, so the folder also outlives the overrides and the controller.
    ScratchFolder m_scratch;
    EnvironmentOverride m_config;
    EnvironmentOverride m_state;
    EnvironmentOverride m_cache;
    CHoldableDoc m_controller;
    std::vector<QString> m_opened;
};

QStringList MenuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    return titles;
}

// `popup` counts the menus without separators, as MenuTitles lists them: 0 is File, 1 is Edit and
// 4 is About. It must be a valid index, since QList::at does not tolerate another.
QStringList ItemsOf(QMenuBar* bar, int popup)
{
    QStringList items;
    QList<QAction*> menus = bar->actions();
    // Works on the copy of the action list; the menu bar keeps its separators.
    menus.removeIf([](QAction* action) { return action->isSeparator(); });
    QMenu* menu = menus.at(popup)->menu();
    for (QAction* action : menu->actions()) {
        // Hidden actions are left out and separators become "-", so the expected lists also check
        // the grouping and which commands a language hides.
        if (action->isVisible())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return items;
}

// A book long enough that loading it takes a while: many pages of text with
// a tag on each.
std::string WriteLongBook(const std::string& path, int pages)
{
    // One line holds the 36-character filler 12 times, 432 characters. With 40 such lines a page
    // has 17,280 characters of text to go through, all drawn at the same place, as only the amount
    // matters.
    std::string line = "BT /F1 10 Tf 72 700 Td (";
    for (int i = 0; i < 12; ++i)
        line += "Filler words of a long page of text ";
    line += ") Tj ET\n";
    std::string content;
    for (int i = 0; i < 40; ++i)
        content += line;
    content += "BT /F1 12 Tf 72 60 Td (By -8-Your Name-8-) Tj ET\n";
    // The body at index i becomes object i + 1: catalog 1, page tree 2, font 3 and content 4. The
    // page tree stays empty here because the numbers of its pages are not known yet.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        StreamBody(content)};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        // Taken before the push, so it is the number of the page about to be added: four bodies
        // are there at first, which makes the first page object 5.
        kids += std::to_string(bodies.size() + 1) + " 0 R ";
        // All pages share content stream 4. The file stays small while every page still brings its
        // full text.
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                         "/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>");
    }
    // Fills the slot kept for object 2. Filling it later instead of appending it keeps the "2 0 R"
    // references of the catalog and the pages right.
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return WriteObjectsPdf(path, bodies);
}

TEST_F(MainFrameTest, StartsEmptyWithTheWindowRulesOfTitleSizeMenusAndToolbar)
{
    auto frame = MakeFrame();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Tessaril Zereduvav"));
    EXPECT_EQ(frame->minimumSize(), QSize(500, 300));
    // Asks for less than the minimum in both directions; the window has to stop at 500 by 300.
    frame->resize(200, 100);
    EXPECT_GE(frame->width(), 500);
    EXPECT_GE(frame->height(), 300);

    EXPECT_EQ(MenuTitles(frame->menuBar()), QStringList({"&File", "&Edit", "&View", "&Language", "&About"}));
    // With fresh settings there are no recent files, and "(empty)" holds their place between the
    // separators.
    EXPECT_EQ(ItemsOf(frame->menuBar(), 0),
              QStringList({"&Open...", "&Brand", "&Save", "-", "(empty)", "-", "E&xit"}));
    EXPECT_EQ(ItemsOf(frame->menuBar(), 1), QStringList({"&Undo", "-", "&Copy", "&Paste", "Cut", "-",
                                                         "Process Tags in the Text", "-", "Replace Font"}));
    EXPECT_EQ(ItemsOf(frame->menuBar(), 4),
              QStringList({"&About Tagsmith!", "-", "Visit &Website ...", "Tell a &Friend ..."}));

    QStringList buttons;
    for (QAction* action : frame->GetToolBar()->actions())
        buttons << action->iconText();
    EXPECT_EQ(buttons, QStringList({"Open", "BRAND", "Save", "Help"}));
    EXPECT_EQ(frame->GetAction(Command::Open)->toolTip(), QStringLiteral("Open"));
    EXPECT_EQ(frame->GetAction(Command::Open)->statusTip(), QStringLiteral("Open an existing document"));
    EXPECT_EQ(frame->GetAction(Command::Brand)->toolTip(), QStringLiteral("Brand a tag!"));

    // Nothing to brand or save yet; opening works.
    EXPECT_TRUE(frame->GetAction(Command::Open)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Brand)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Save)->isEnabled());
    EXPECT_TRUE(frame->GetAction(Command::ProcessTagsInText)->isChecked());
    EXPECT_TRUE(frame->GetAction(Command::English)->isChecked());
    EXPECT_FALSE(frame->GetProgressBar()->isVisible());
}

TEST_F(MainFrameTest, TheFormShowsTheFieldsTheConsoleLists)
{
    // tagsmith --list: one line per field, "name<TAB>default<TAB>where".
    const CommandResult listed =
        RunCommand(std::string(TAGSMITH_PROGRAM) + " --list " + ShellQuote(kExample));
    // The console program supplies the expected values, so without a clean run there is nothing to
    // compare the form with.
    ASSERT_EQ(listed.exitCode, 0);
    auto frame = MakeFrame();
    Load(*frame, kExample);
    CTagsmithView* view = frame->GetView();

    // Skipping empty parts drops the piece after the last line break, which would otherwise count
    // as one more field.
    const QStringList lines = QString::fromStdString(listed.output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(view->RowCount(), lines.size());
    for (int row = 0; row < view->RowCount(); ++row) {
        // Here empty parts are kept: a field without a default, "name<TAB><TAB>where", must still
        // give three columns.
        const QStringList columns = lines[row].split(u'\t');
        ASSERT_EQ(columns.size(), 3) << lines[row].toStdString();
        EXPECT_EQ(view->RowLabel(row)->toolTip(), columns[0]);
        // A row has a star exactly when the console lists no default for its field.
        EXPECT_EQ(view->RowStar(row) != nullptr, columns[1].isEmpty()) << columns[0].toStdString();
    }
}

TEST_F(MainFrameTest, WebLinksOpenTheirAddresses)
{
    auto frame = MakeFrame();
    frame->GetAction(Command::VisitWebsite)->trigger();
    frame->GetAction(Command::TellAFriend)->trigger();
    EXPECT_EQ(m_opened,
              std::vector<QString>(
                  {QStringLiteral("https://www.tessaril.example/EmberlyEdition/"),
                   QStringLiteral("https://www.tessaril.example/EmberlyEdition/TellAFriend.html")}));
}

TEST_F(MainFrameTest, BrandsAndSavesTheExampleDrivenFromTheKeyboard)
{
    auto frame = MakeFrame();
    Load(*frame, kExample);
    EXPECT_EQ(frame->windowTitle(), QString::fromStdString(kExample) + " - Tessaril Zereduvav");
    EXPECT_TRUE(frame->GetAction(Command::Brand)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Save)->isEnabled());

    // The first row has the focus; Tab walks the rows.
    const std::vector<QString> values = {"Zoe Quinn", "zoe@example.org", "https://zoe.example.org", "zq77"};
    // Each value goes to whichever widget has the focus, not to a row asked for by number. A wrong
    // tab order therefore puts values into the wrong fields, and a focus outside the line edits
    // ends the test.
    for (const QString& value : values) {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, value);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    // Enter brands: the reminder to save comes up.
    QString reminder;
    // The answer must be set up before the key is sent: the reminder is modal, and the key click
    // comes back only after it is closed. That is also why `reminder` can be checked right after
    // the click.
    AnswerNextModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            reminder = box->text();
            box->accept();
        }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(reminder, QStringLiteral("Remember to Save Your Changes!"));
    EXPECT_EQ(m_controller.GetState(), JobState::Ready);
    // Brings the enabled states up to date now, without waiting for the window to do it by itself.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetAction(Command::Save)->isEnabled());

    // Ctrl+S asks where to save; the answer brands into that file.
    const std::string output = Scratch("branded.pdf");
    QString proposed;
    // Set up before Ctrl+S for the same reason as the reminder above. The proposed name is read
    // before ChooseFile replaces it with the scratch path.
    AnswerNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            proposed = dialog->selectedFiles().value(0);
            ChooseFile(dialog, QString::fromStdString(output));
        }
    });
    // The offscreen platform gives the focus back to no window when a dialog
    // closes; a window manager would.
    frame->activateWindow();
    // A shortcut reaches its action only in the active window, so Ctrl+S sent earlier could be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    // The proposal is the name of the loaded file with "_Rebranded" before the extension:
    // ebook.pdf becomes ebook_Rebranded.pdf.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("ebook_Rebranded.pdf")))
        << proposed.toStdString() << " state " << static_cast<int>(m_controller.GetState());
    ASSERT_TRUE(WaitForState(JobState::Idle));
    QApplication::processEvents();
    // A finished save closes the document, so the title is the one of an empty window again.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Tessaril Zereduvav"));

    ASSERT_TRUE(fs::exists(output)) << ToQString(m_controller.GetErrorText()).toStdString();
    // The file must pass qpdf's check as well as show the values, since text can often be
    // extracted from a damaged PDF too.
    EXPECT_EQ(QpdfCheckProblems(output), "");
    const std::string text = PdfToText(output);
    for (const QString& value : {values[0], values[1], values[3]})
        EXPECT_NE(text.find(value.toStdString()), std::string::npos) << value.toStdString() << "\n" << text;
    EXPECT_TRUE(FreeOfDelimiters(text)) << text;
}

// After a save the window tells which values needed another font: a note
// when they were drawn in it, a warning when characters were left out.
TEST_F(MainFrameTest, AfterSavingTheFieldsWhoseValuesNeededAnotherFontAreShown)
{
    // One save and the message it must bring. An entry of `uses` holds the field, the characters
    // drawn in another font, that font's name, and the characters left out.
    struct Case {
        const char* what;
        std::string file; // a new one each time: an existing file would be asked about
        std::vector<FallbackUse> uses;
        QMessageBox::Icon icon;
        QString text;
    };
    // The second case mixes both kinds: one field was drawn in another font and one lost a
    // character. The loss decides the icon, so the box is a warning, and the fields are told on
    // lines of their own.
    const Case cases[] = {
        {"drawn in the fallback font",
         "zoe.pdf",
         {{L"Your Name", L"ë", "DejaVu Sans", L""}},
         QMessageBox::Information,
         "zoe.pdf was saved.\n\nField \"Your Name\": the tag's font lacks \"ë\"; drawn in DejaVu Sans "
         "instead."},
        {"left out",
         "zoe-2.pdf",
         {{L"Your Name", L"ë", "DejaVu Sans", L""}, {L"Affiliate", L"", "", L"北"}},
         QMessageBox::Warning,
         "zoe-2.pdf was saved.\n\nField \"Your Name\": the tag's font lacks \"ë\"; drawn in DejaVu Sans "
         "instead.\n"
         "Field \"Affiliate\": no font has \"北\"; left out."},
    };
    // Both cases run in one window; a save ends in Idle, from where the next file can be loaded.
    auto frame = MakeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(*frame, kExample);
        CTagsmithView* view = frame->GetView();
        for (int row = 0; row < view->RowCount(); ++row)
            view->RowEdit(row)->setText(QStringLiteral("Zoë"));
        AnswerNextModal([](QWidget* modal) { modal->close(); }); // the reminder to save
        view->Brand();
        ASSERT_EQ(m_controller.GetState(), JobState::Ready);

        // Given to the controller directly, so the wording under test does not depend on which
        // characters the example's fonts hold or which fonts are installed. It has to be in place
        // before Save.
        m_controller.addedFallbackUses = c.uses;
        QString shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Two modal windows follow each other: the file dialog, then the message about the fonts.
        // The answer to the second is set up while the first is being answered, so it is ready
        // however soon the save ends.
        AnswerNextModal([&](QWidget* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog))
                ChooseFile(files, QString::fromStdString(Scratch(c.file)));
            AnswerNextModal([&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    shown = box->text();
                    icon = box->icon();
                }
                // Closed whatever it is, so an unexpected dialog cannot block the run; `shown`
                // then stays empty and the wait below fails with the controller's error text.
                modal->close();
            });
        });
        view->Save();
        // The message comes when the save job is done, which can be after Save has returned.
        ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }))
            << ToQString(m_controller.GetErrorText()).toStdString();
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(m_controller.GetState(), JobState::Idle);
    }
}

TEST_F(MainFrameTest, ShowsProgressWhileLoadingAndDisablesWhatMustWait)
{
    const std::string book = WriteLongBook(Scratch("long.pdf"), 2000);
    auto frame = MakeFrame();
    frame->GetView()->LoadPath(QString::fromStdString(book));
    ASSERT_TRUE(WaitUntil([&] { return frame->GetProgressBar()->isVisible(); }));
    EXPECT_FALSE(frame->GetAction(Command::Open)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Brand)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Save)->isEnabled());
    EXPECT_TRUE(frame->GetAction(Command::Exit)->isEnabled());
    ASSERT_TRUE(WaitForState(JobState::Loaded));
    QApplication::processEvents();
    EXPECT_FALSE(frame->GetProgressBar()->isVisible());
    EXPECT_TRUE(frame->GetAction(Command::Open)->isEnabled());
}

TEST_F(MainFrameTest, ClosingDuringALoadEndsPromptly)
{
    const std::string book = WriteLongBook(Scratch("long.pdf"), 6000);
    auto frame = MakeFrame();
    frame->GetView()->LoadPath(QString::fromStdString(book));
    // Closing before the job has begun would test only an idle window.
    ASSERT_TRUE(WaitUntil([&] { return m_controller.GetState() == JobState::Loading; }));
    const auto start = std::chrono::steady_clock::now();
    frame->GetAction(Command::Exit)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !frame->isVisible(); }));
    // The window may disappear only together with the job: a load still running here would go on
    // using a document whose window is gone.
    EXPECT_TRUE(m_controller.IsIdleForInput());
    // Loading this book takes several seconds; a cancelled load stops within
    // one page.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Destroys the window while the test still runs, then delivers what is left in the event
    // queue. An event that still reached for the window would show itself here.
    frame.reset();
    QApplication::processEvents();
}

TEST_F(MainFrameTest, RecentFilesSurviveARestartAndOpenFromTheMenu)
{
    {
        // The inner block is the first run of the program. Its window is closed and destroyed
        // before the next is made, so the second window can know the file only from the stored
        // settings.
        auto frame = MakeFrame();
        Load(*frame, kExample);
        QApplication::processEvents();
        frame->close();
    }
    auto frame = MakeFrame();
    ASSERT_EQ(frame->GetRecentDocuments().GetEntries().size(), 1u);
    QStringList items = ItemsOf(frame->menuBar(), 0);
    // Entries are numbered from 1 in the menu, with the digit as the access key, while
    // OpenRecentFile below counts from 0.
    EXPECT_TRUE(items.contains(QStringLiteral("&1 ") + QString::fromStdString(kExample)))
        << items.join('|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("(empty)")));

    frame->OpenRecentFile(0);
    ASSERT_TRUE(WaitForState(JobState::Loaded));
    EXPECT_EQ(frame->windowTitle(), QString::fromStdString(kExample) + " - Tessaril Zereduvav");
}

TEST_F(MainFrameTest, LanguageSwitchRedrawsMenusTitleAndFormAndIsRemembered)
{
    auto frame = MakeFrame();
    frame->GetAction(Command::German)->trigger();
    EXPECT_EQ(GetLanguageId(), kLanguageGerman);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Ohne Titel - Tessaril Zereduvav"));
    // Only some titles differ in German: File, Edit and View are expected in English. The odd
    // spellings are the expected texts too, so they must match letter by letter.
    EXPECT_EQ(MenuTitles(frame->menuBar()),
              QStringList({"&File", "&Edit", "&View", "&Sprache", "&Bezueglich"}));
    // The German menus are shorter. Replace Font is absent here and Tell a Friend in the About
    // menu, each together with the separator or place it had.
    EXPECT_EQ(ItemsOf(frame->menuBar(), 1),
              QStringList({"&Zurueck", "-", "&Kopieren", "&Pastieren", "Cut", "-", "Verarbeiten von Tags"}));
    EXPECT_EQ(ItemsOf(frame->menuBar(), 4),
              QStringList({"&Bezueglich Tagsmith", "-", "&Webseite besuchen..."}));
    // Exactly one of the two languages is ticked after the switch.
    EXPECT_TRUE(frame->GetAction(Command::German)->isChecked());
    EXPECT_FALSE(frame->GetAction(Command::English)->isChecked());
    QStringList buttons;
    for (QAction* action : frame->GetToolBar()->actions())
        buttons << action->iconText();
    EXPECT_EQ(buttons, QStringList({"Open", "BRAND", "Save", "Help"}));

    // The setting outlives the window.
    unsigned short stored = 0;
    // Reads the stored value itself, apart from the language now in use, which was checked above.
    ASSERT_TRUE(ReadLanguageSetting(stored));
    EXPECT_EQ(stored, kLanguageGerman);

    // Switching back shows that the English texts return in full, and that a window can be redrawn
    // more than once.
    frame->GetAction(Command::English)->trigger();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Tessaril Zereduvav"));
    EXPECT_EQ(MenuTitles(frame->menuBar()), QStringList({"&File", "&Edit", "&View", "&Language", "&About"}));
}

TEST_F(MainFrameTest, ALoadErrorIsShownInAMessageBox)
{
    const std::string broken = Scratch("broken.pdf");
    // The header is that of a PDF but no objects follow, so the file can be read and fails only
    // when it is parsed. The missing file fails earlier, at opening, and its message therefore
    // starts with the system's reason.
    std::ofstream(broken) << "%PDF-1.4\nnot a document\n";
    const std::string missing = Scratch("missing.pdf");
    // A file that cannot be read says why before the fixed message.
    for (const auto& [path, start] :
         {std::pair{broken, std::string()}, std::pair{missing, missing + ": No such file or directory\n"}}) {
        SCOPED_TRACE(path);
        auto frame = MakeFrame();
        QString shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Set up before LoadPath, since the error box can come up as soon as events are handled.
        AnswerNextModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        frame->GetView()->LoadPath(QString::fromStdString(path));
        ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
        // Only the start is compared; what may follow the fixed message is left open.
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(start + "Error loading PDF document!")))
            << shown.toStdString();
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(m_controller.GetState(), JobState::Idle);
        // A file that failed to load must not become a recent file.
        EXPECT_TRUE(frame->GetRecentDocuments().GetEntries().empty());
    }
}

// Replace Font as a user drives it: the dialog and its file dialog, the
// commands waiting while the job runs, then branding in the new font.
TEST_F(MainFrameTest, ReplaceFontSetsTheTagsInTheChosenFontAndBrandingKeepsIt)
{
    const std::string book = Scratch("ebook.pdf");
    // Book and font are copied so that whatever the job writes beside them lands in the scratch
    // folder.
    fs::copy_file(kExample, book);
    const std::string font = Scratch("Serif.ttf");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", font);
    auto frame = MakeFrame();
    Load(*frame, book);
    ASSERT_TRUE(frame->GetAction(Command::ReplaceFont)->isEnabled());

    // Runs while the Replace Font dialog is open. The answer to the file dialog is set up before
    // the browse button is pressed, because click() returns only when that dialog has closed; then
    // OK is pressed.
    AnswerNextModal([&](QWidget* dialog) {
        auto* combo = dialog->findChild<QComboBox*>("fontNameCombo");
        combo->setCurrentIndex(combo->findText("Times-Roman"));
        AnswerNextModal([&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal))
                ChooseFile(files, QString::fromStdString(font));
        });
        dialog->findChild<QPushButton*>("browseButton")->click();
        dialog->findChild<QPushButton*>("okButton")->click();
    });
    // A failed job would show its error in a message box: closed and told,
    // rather than waited on.
    QString failure;
    QTimer errorBoxes;
    // Looks every 20 ms and touches only message boxes, so it leaves the Replace Font dialog and
    // its file dialog alone.
    QObject::connect(&errorBoxes, &QTimer::timeout, [&failure] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            failure = box->text();
            box->close();
        }
    });
    errorBoxes.start(20);
    // Holds the job before it is started; otherwise it could be over before the disabled commands
    // and the progress bar are checked.
    m_controller.Hold();
    frame->GetAction(Command::ReplaceFont)->trigger();
    // Delivers the queued events so that the commands and the bar show the running job.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(m_controller.IsIdleForInput());
    for (unsigned id : {Command::Open, Command::Brand, Command::Save, Command::ReplaceFont, Command::Paste})
        EXPECT_FALSE(frame->GetAction(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->GetAction(Command::Exit)->isEnabled());
    EXPECT_TRUE(frame->GetProgressBar()->isVisible());
    m_controller.Release();

    // Waits for the end of the job and not for Loaded, so a failed job ends the wait as well and
    // its message can be reported.
    ASSERT_TRUE(WaitUntil([&] { return m_controller.IsIdleForInput(); }));
    QApplication::processEvents();
    // Stopped before branding: the reminder to save is a message box too, and the timer would
    // compete with the answer set up for it.
    errorBoxes.stop();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(m_controller.GetState(), JobState::Loaded);
    EXPECT_TRUE(frame->GetAction(Command::Brand)->isEnabled());
    EXPECT_FALSE(frame->GetProgressBar()->isVisible());
    CTagsmithView* view = frame->GetView();
    // The four values below are taken by row number, so more rows would read past the end of the
    // list.
    ASSERT_EQ(view->RowCount(), 4);

    const std::vector<QString> values = {"Zoe Quinn", "zoe@example.org", "https://zoe.example.org", "zq77"};
    for (int row = 0; row < view->RowCount(); ++row)
        view->RowEdit(row)->setText(values[static_cast<size_t>(row)]);
    AnswerNextModal([](QWidget* modal) { modal->close(); }); // the reminder to save
    frame->GetAction(Command::Brand)->trigger();
    ASSERT_EQ(m_controller.GetState(), JobState::Ready);
    const std::string output = Scratch("branded.pdf");
    AnswerNextModal([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            ChooseFile(dialog, QString::fromStdString(output));
    });
    frame->GetAction(Command::Save)->trigger();
    ASSERT_TRUE(WaitForState(JobState::Idle));
    QApplication::processEvents();

    ASSERT_TRUE(fs::exists(output)) << ToQString(m_controller.GetErrorText()).toStdString();
    EXPECT_EQ(QpdfCheckProblems(output), "");
    bool embedded = false;
    // The name is searched for and not compared whole, because an embedded subset carries a prefix
    // such as "ABCDEF+" before the font's name.
    for (const ListedFont& listed : PdfFonts(output))
        embedded = embedded || (listed.name.find("DejaVuSerif") != std::string::npos && listed.embedded);
    EXPECT_TRUE(embedded) << RunCommand("pdffonts " + ShellQuote(output)).output;
    const std::string text = PdfToText(output);
    for (const QString& value : {values[0], values[1], values[3]})
        EXPECT_NE(text.find(value.toStdString()), std::string::npos) << value.toStdString() << "\n" << text;
    EXPECT_TRUE(FreeOfDelimiters(text)) << text;
}

TEST_F(MainFrameTest, AFontThatCannotBeUsedIsShownInAMessageBox)
{
    const std::string font = Scratch("notes.ttf");
    // The name ends in .ttf but the content is plain text, so the choice is accepted and the job
    // itself has to find the fault.
    std::ofstream(font) << "This is a text file, not a font.\n";
    auto frame = MakeFrame();
    Load(*frame, kExample);
    QString shown;
    AnswerNextModal([&](QWidget* dialog) {
        // Puts the path straight into the field; no file dialog is involved.
        dialog->findChild<QLineEdit*>("trueTypePathEdit")->setText(QString::fromStdString(font));
        // The message box comes up once the job has failed.
        AnswerNextModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                shown = box->text();
            modal->close();
        });
        qobject_cast<QDialog*>(dialog)->accept();
    });
    frame->GetAction(Command::ReplaceFont)->trigger();
    // The job fails after the dialog has closed, so its message has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error rebranding PDF document!"))) << shown.toStdString();
    // A failed replacement does not go back to the loaded document: the form has no rows, and a
    // file must be opened before branding is possible again.
    EXPECT_EQ(m_controller.GetState(), JobState::Idle);
    EXPECT_TRUE(frame->GetAction(Command::Open)->isEnabled());
    EXPECT_FALSE(frame->GetAction(Command::Brand)->isEnabled());
    EXPECT_EQ(frame->GetView()->RowCount(), 0);
    // No metrics file may be left beside a font that was refused.
    EXPECT_FALSE(fs::exists(Scratch("notes.afm")));
}

} // namespace
