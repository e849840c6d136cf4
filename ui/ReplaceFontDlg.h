#pragma once

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

// Asks which of the fonts of the document's tags to replace and with which
// TrueType font file. The fonts are offered by their display names (a subset
// name such as ABCDEF+Arial reads Arial); the result is the full name.
class CReplaceFontDlg : public QDialog {
    Q_OBJECT

public:
    // `fontNames`: one per tag field, in field order; duplicates and empty
    // names (tags found only in links) included.
    explicit CReplaceFontDlg(const std::vector<std::wstring>& fontNames, QWidget* parent = nullptr);

    // The results of a dialog ended with OK.
    std::wstring GetFontName() const { return m_fontName; }
    std::wstring GetTrueTypePath() const { return m_trueTypePath; }
    bool GetDeleteMetrics() const { return m_deleteMetrics; }

    void accept() override;

private:
    void Browse();

    // Full font name -> display name, in ordinal order of the full names.
    std::map<std::wstring, std::wstring> m_names;
    QComboBox* m_fontCombo;
    QLineEdit* m_pathEdit;
    QCheckBox* m_deleteMetricsCheck;

    std::wstring m_fontName;
    std::wstring m_trueTypePath;
    bool m_deleteMetrics = false;
};
