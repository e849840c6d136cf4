/*
 * Drives the Replace Font dialog through its real controls, found by object name, and checks what
 * it returns. A modal dialog blocks its caller, so each answer is handed to AnswerNextModal before
 * exec() is called and runs while the dialog is open. The results are read from the dialog object
 * after exec() has returned. The tests cover the font list, the path field with its browse button,
 * the metrics choice, cancelling and the fixed look.
 */
#include "ui/ReplaceFontDlg.h"

#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The controls are looked up by object name, so renaming one in the dialog makes the lookup give
// null here.
QComboBox* Combo(const CReplaceFontDlg& dialog)
{
    return dialog.findChild<QComboBox*>("fontNameCombo");
}

QStringList Items(const CReplaceFontDlg& dialog)
{
    QStringList items;
    for (int i = 0; i < Combo(dialog)->count(); ++i)
        items.append(Combo(dialog)->itemText(i));
    return items;
}

// Runs the dialog modally as the view does and presses OK once `answer` has
// set its controls.
bool RunAndConfirm(CReplaceFontDlg& dialog, const std::function<void()>& answer)
{
    // Holding `answer` by reference is enough, as exec() below returns only after the callback has
    // pressed OK.
    AnswerNextModal([&](QWidget*) {
        answer();
        dialog.findChild<QPushButton*>("okButton")->click();
    });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TEST(ReplaceFontDlg, OffersDisplayNamesAndPassesTheFullName)
{
    // `items` is the list as the user sees it, `expected` the full name the dialog returns after
    // `choose` has acted on the combo box.
    struct Case {
        const char* what;
        std::vector<std::wstring> fontNames;
        QStringList items;
        int initialIndex;
        std::function<void(QComboBox*)> choose;
        std::wstring expected;
    };
    // `pick` selects an item by index, `type` writes into the edit field as a user would; the two
    // can lead to different names.
    const auto pick = [](int index) { return [index](QComboBox* combo) { combo->setCurrentIndex(index); }; };
    const auto type = [](QString text) { return [text](QComboBox* combo) { combo->setEditText(text); }; };
    // What is shown is the part after a "+" that is not the first character: "ABCDEF+Arial" shows
    // "Arial" and "Zapf+Dingbats" shows "Dingbats", but "+Sym" stays whole. The order goes by
    // character code, where "+" comes before "D" and "D" before "a". Since the shown text leads
    // back to the full name, two subsets shown as "Arial" cannot be told apart, and both give
    // "GHIJKL+Arial".
    const Case cases[] = {
        {"a tag only in links has no font: an empty item, first and selected",
         {L"Times-Roman", L"", L"Helvetica"},
         {"", "Helvetica", "Times-Roman"},
         0,
         pick(0),
         L""},
        {"one subset font met twice is one item",
         {L"ABCDEF+Arial", L"ABCDEF+Arial"},
         {"Arial"},
         0,
         pick(0),
         L"ABCDEF+Arial"},
        {"two subsets of one font: the last in ordinal order wins, whichever is picked",
         {L"GHIJKL+Arial", L"ABCDEF+Arial"},
         {"Arial", "Arial"},
         0,
         pick(0),
         L"GHIJKL+Arial"},
        {"... the second item too",
         {L"GHIJKL+Arial", L"ABCDEF+Arial"},
         {"Arial", "Arial"},
         0,
         pick(1),
         L"GHIJKL+Arial"},
        {"a leading + is part of the name; order is ordinal (upper case first)",
         {L"+Sym", L"arial", L"Zapf+Dingbats"},
         {"+Sym", "Dingbats", "arial"},
         0,
         pick(1),
         L"Zapf+Dingbats"},
        {"a typed name that no item shows passes as typed",
         {L"ABCDEF+Arial"},
         {"Arial"},
         0,
         type("Courier"),
         L"Courier"},
        {"a typed display name means its font",
         {L"ABCDEF+Arial", L"Helvetica"},
         {"Arial", "Helvetica"},
         0,
         type("Arial"),
         L"ABCDEF+Arial"},
        {"no fonts at all: nothing to choose", {}, {}, -1, [](QComboBox*) {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReplaceFontDlg dialog(c.fontNames);
        EXPECT_EQ(Items(dialog), c.items);
        // Checked before any answer is given, so this is the dialog's own first choice; -1 means
        // that nothing is selected.
        EXPECT_EQ(Combo(dialog)->currentIndex(), c.initialIndex);
        ASSERT_TRUE(RunAndConfirm(dialog, [&] { c.choose(Combo(dialog)); }));
        EXPECT_EQ(dialog.GetFontName(), c.expected);
    }
}

TEST(ReplaceFontDlg, ReturnsThePathAndTheDeleteChoice)
{
    // Both values are tried, so a result that ignored the check box would fail in one of the two
    // rounds.
    for (const bool deleteMetrics : {false, true}) {
        SCOPED_TRACE(deleteMetrics ? "delete the metrics" : "keep the metrics");
        CReplaceFontDlg dialog({L"Times-Roman"});
        ASSERT_TRUE(RunAndConfirm(dialog, [&] {
            dialog.findChild<QLineEdit*>("trueTypePathEdit")->setText("/typed/Font.ttf");
            dialog.findChild<QCheckBox*>("deleteMetricsCheck")->setChecked(deleteMetrics);
        }));
        EXPECT_EQ(dialog.GetTrueTypePath(), L"/typed/Font.ttf");
        EXPECT_EQ(dialog.GetDeleteMetrics(), deleteMetrics);
        EXPECT_EQ(dialog.GetFontName(), L"Times-Roman");
    }
}

TEST(ReplaceFontDlg, BrowsePutsTheChosenFontFileIntoThePathField)
{
    QTemporaryDir folder;
    const QString font = folder.filePath("Replacement.ttf");
    std::ofstream(font.toStdString()) << "not really a font";

    CReplaceFontDlg dialog({L"Times-Roman"});
    QStringList filters;
    AnswerNextModal([&](QWidget*) {
        // The dialog is up; now press its browse button and answer the file
        // dialog that opens over it.
        AnswerNextModal([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(fileDialog, nullptr);
            filters = fileDialog->nameFilters();
            // Typed as a user would: selectFile leaves a focused name field alone.
            fileDialog->findChild<QLineEdit*>("fileNameEdit")->setText(font);
            static_cast<QDialog*>(fileDialog)->accept(); // QFileDialog hides it
        });
        dialog.findChild<QPushButton*>("browseButton")->click();
        // The path must be in the field at once, before OK is pressed, so the user can see and
        // change it.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("trueTypePathEdit")->text(), font);
        dialog.findChild<QPushButton*>("okButton")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(filters, QStringList{".ttf file (*.ttf)"});
    EXPECT_EQ(dialog.GetTrueTypePath(), font.toStdWString());
}

TEST(ReplaceFontDlg, CancelEndsWithoutAResult)
{
    CReplaceFontDlg dialog({L"ABCDEF+Arial"});
    AnswerNextModal([&](QWidget*) {
        // A path is typed first, so the empty results below show that cancelling discards input
        // and not merely that there was none.
        dialog.findChild<QLineEdit*>("trueTypePathEdit")->setText("/typed/Font.ttf");
        dialog.findChild<QPushButton*>("cancelButton")->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetFontName().empty());
    EXPECT_TRUE(dialog.GetTrueTypePath().empty());
    EXPECT_FALSE(dialog.GetDeleteMetrics());
}

TEST(ReplaceFontDlg, HasTheTextsOfItsDesignAndCannotShrink)
{
    CReplaceFontDlg dialog({});
    EXPECT_EQ(dialog.windowTitle(), "Replace font");
    QStringList labels;
    // Collects the texts of all labels, so the check does not depend on their order or object
    // names.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains("Replace font name:"));
    EXPECT_TRUE(labels.contains("fontfile location:"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("browseButton")->text(), "...");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("deleteMetricsCheck")->text(), "delete .afm after replacemant");
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("deleteMetricsCheck")->isChecked());
    EXPECT_EQ(dialog.findChild<QPushButton*>("cancelButton")->text(), "Cancel");
    EXPECT_EQ(dialog.findChild<QPushButton*>("okButton")->text(), "OK");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("okButton")->isDefault());
    EXPECT_TRUE(Combo(dialog)->isEditable());
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    // The size it opens with is also its smallest; the size grip can only enlarge it.
    EXPECT_EQ(dialog.minimumSize(), dialog.size());
}
