#pragma once

#include "app/JobState.h"

#include <QScrollArea>
#include <QString>

#include <vector>

class CTagsmithDoc;
class QLabel;
class QLineEdit;
struct TagField;

// The window's client area: a scrolling form with one label and one edit per
// tag of the loaded document, "*" beside the required ones. It carries out
// the document commands (open, brand, save, replace font), field navigation
// and the clipboard commands of the form, and loads a PDF file dropped on it.
//
// It talks only to the job controller: it starts jobs there and rebuilds
// itself when told that the job state changed.
class CTagsmithView : public QScrollArea {
    Q_OBJECT

public:
    explicit CTagsmithView(CTagsmithDoc& controller, QWidget* parent = nullptr);
    CTagsmithView(const CTagsmithView&) = delete;
    CTagsmithView& operator=(const CTagsmithView&) = delete;

    // The controller's state changed (WM_JOB_STATE): new rows when a document
    // has been loaded, the instruction of the state, a new layout.
    void OnJobStateChanged();

    // Commands. Each does nothing in a state that does not allow it.
    void Open();
    void Brand();
    void Save();
    void ReplaceFont();
    void NextField();
    void PreviousField();
    void Copy();
    void Cut();
    void Paste();
    void Undo();

    // Loads the file at `path` unless a job runs.
    void LoadPath(const QString& path);

    // Places the instruction, the rows, the note and the banner for the
    // current size and the controller's ProcessAllTags.
    void LayOut();
    // Takes the texts of the current interface language.
    void ReloadTexts();
    // Called when a job has ended.
    void ClearWaitCursor();

    // What a test looks at. A row's star is null when its field has a
    // default value.
    int RowCount() const;
    QLabel* RowLabel(int row) const;
    QLineEdit* RowEdit(int row) const;
    QLabel* RowStar(int row) const;
    QLabel* InstructionLine() const;
    QLabel* MandatoryNote() const;
    QLabel* Banner() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Row {
        QString name;
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* star = nullptr; // only when the field has no default value
        bool inPlainTextUrl = false;
        bool inLinkAnnotation = false;
    };

    void BuildRows();
    void DestroyRows();
    void SetInstructionText(JobState state);          // rows go in Idle, aside in Branding and a font job
    int LayOutInstruction(int width, int fontHeight); // returns the bottom of its text
    bool IsShown(const Row& row) const;
    bool IsFormValid();
    bool EditsAllowed() const; // Loaded or Ready, and no font job runs
    int FocusedRow() const;    // -1 when no row's edit has the focus
    void MoveFocus(bool forward);
    void FocusEdit(const Row& row, Qt::FocusReason reason);
    void SetWaitCursor();
    QString DefaultSaveName() const;

    CTagsmithDoc& m_controller;
    QWidget* m_content;
    QLabel* m_instruction;
    QLabel* m_mandatoryNote;
    QLabel* m_banner;
    std::vector<Row> m_rows;
    bool m_hasDefaults = false;
    bool m_rowsSetAside = false;  // while branding: the rows are kept but not shown
    unsigned m_instructionId = 0; // 0: no instruction
};
