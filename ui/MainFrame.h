#pragma once

#include "app/platform/MessageQueue.h"
#include "app/settings/RecentDocumentList.h"
#include "ui/QtMessageTarget.h"

#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>

class CTagsmithDoc;
class CTagsmithView;
class QAction;
class QLabel;
class QProgressBar;
class QToolBar;

// The program's main window: menus, toolbar, status bar with the job's
// progress, and the tag form view as its centre. It carries out the commands
// that are not about the form (recent files, language, bars, about box, web
// links), hands the others to the view, and shows how the controller's jobs
// end.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // `webSiteAddress` is opened by Visit Website, the Help button and the
    // about box's link; `tellAFriendAddress` by Tell a Friend.
    CMainFrame(CTagsmithDoc& controller, QString webSiteAddress, QString tellAFriendAddress);
    ~CMainFrame() override;

    CTagsmithView* GetView() const { return m_view; }
    // The action of a command number (one per command, in every language).
    QAction* GetAction(unsigned commandId) const;
    QProgressBar* GetProgressBar() const { return m_progress; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    const CRecentDocumentList& GetRecentDocuments() const { return m_recent; }

    // Opens recent file `index` (0 = the most recent).
    void OpenRecentFile(int index);
    void SwitchLanguage(unsigned short languageId);
    // Brings the enable and check states in line with the controller's state.
    void UpdateCommandStates();

    // Opens an address in the desktop's browser. Replaceable so that tests can
    // see what would be opened.
    std::function<void(const QString&)> openAddress;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreateStatusBar();
    void BuildMenus();
    void FillRecentFilesMenu();
    void SetToolBarTexts();
    void UpdateTitle();
    void ShowAboutBox();
    void ToggleProcessAllTags();

    void OnMessage(const PostedMessage& message);
    void OnJobState();
    void OnJobDone(unsigned operation, unsigned outcome);
    // After a save: the fields whose values needed another font or lost
    // characters, if any.
    void ShowFallbackUses();

    CTagsmithDoc& m_controller;
    QString m_webSiteAddress;
    QString m_tellAFriendAddress;

    CTagsmithView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
    std::map<unsigned, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr; // the File menu, where the recent files are listed
    QAction* m_recentAnchor = nullptr;
    CRecentDocumentList m_recent;
    bool m_busy = false;

    std::unique_ptr<CQtMessageTarget> m_listener;
    bool m_closing = false;
};
