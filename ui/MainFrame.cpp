/*
 * Builds the main window around a document controller and its view. One table of actions, keyed by
 * command number, feeds the menus, the toolbar and the shortcuts, and a command runs through its
 * action to the view, the controller or the window itself. Jobs report back as messages that
 * OnMessage turns into title, progress, view and menu updates. Actions have to be created before
 * the toolbar and menus, which look them up. A language switch rebuilds the menus but keeps the
 * actions. On the way out the running job is stopped before the listener is removed.
 */
#include "ui/MainFrame.h"

#include "app/FallbackReport.h"
#include "app/TagsmithDoc.h"
#include "app/texts/Texts.h"
#include "ui/AboutDlg.h"
#include "ui/CommandIds.h"
#include "ui/MessageBoxes.h"
#include "ui/TagsmithView.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// The menus' separators stand before these items; an item a language leaves
// out takes its separator with it.
bool HasSeparatorBefore(unsigned commandId)
{
    switch (commandId) {
    case Command::Copy:
    case Command::RecentFirst:
    case Command::Exit:
    case Command::ProcessTagsInText:
    case Command::ReplaceFont:
    case Command::VisitWebsite:
        return true;
    default:
        return false;
    }
}

// A menu text without its accelerator column ("&Open...\tCtrl+O").
QString MenuItemText(const wchar_t* text)
{
    QString item = QString::fromWCharArray(text);
    // In "&Open...\tCtrl+O" the tab is at position 8, so the first 8 characters, "&Open...",
    // remain. The keys are set on the action itself, and Qt shows them from there.
    const qsizetype tab = item.indexOf(u'\t');
    return tab < 0 ? item : item.left(tab).trimmed();
}

// The four button pictures of a toolbar strip, at normal and double density.
QIcon ButtonIcon(int index)
{
    // The size of one button in the strips, as tools/images/DrawImages.cpp draws them.
    constexpr int kWidth = 33;
    constexpr int kHeight = 24;
    QIcon icon;
    const struct {
        const char* normal;
        const char* hot;
        int scale;
    } strips[] = {{":/images/toolbar.png", ":/images/toolbar-hot.png", 1},
                  {":/images/toolbar@2x.png", ":/images/toolbar-hot@2x.png", 2}};
    for (const auto& strip : strips) {
        // Qt shows the Active picture while the mouse is over the button, which gives the hot look
        // without further code.
        for (const auto& [file, mode] :
             {std::pair{strip.normal, QIcon::Normal}, std::pair{strip.hot, QIcon::Active}}) {
            const QPixmap all(QString::fromLatin1(file));
            // A strip that cannot be loaded is skipped; the icon then makes do with the pictures
            // that were found.
            if (all.isNull())
                continue;
            // Button 2 of the double strip is cut from x 2 * 33 * 2 = 132 and is 66x48 pixels.
            QPixmap button =
                all.copy(index * kWidth * strip.scale, 0, kWidth * strip.scale, kHeight * strip.scale);
            // Tells Qt that 66x48 pixels at ratio 2 stand for a 33x24 button, so the sharper
            // picture is not taken for a larger one.
            button.setDevicePixelRatio(strip.scale);
            icon.addPixmap(button, mode);
        }
    }
    return icon;
}

// Any number that is not French, German or Spanish maps to English, so callers should pass
// language commands only.
unsigned short LanguageOfCommand(unsigned id)
{
    switch (id) {
    case Command::French:
        return kLanguageFrench;
    case Command::German:
        return kLanguageGerman;
    case Command::Spanish:
        return kLanguageSpanish;
    default:
        return kLanguageEnglish;
    }
}

} // namespace

// The controller has to outlive the window, because the destructor still calls it.
CMainFrame::CMainFrame(CTagsmithDoc& controller, QString webSiteAddress, QString tellAFriendAddress)
    : m_controller(controller), m_webSiteAddress(std::move(webSiteAddress)),
      m_tellAFriendAddress(std::move(tellAFriendAddress))
{
    openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/images/tagsmith-icon-256.png")));
    setMinimumSize(500, 300);

    // The order matters: the toolbar takes its buttons from the actions, and UpdateCommandStates
    // later uses the actions, the toolbar and the status bar without checking for null.
    CreateActions();
    CreateToolBar();
    CreateStatusBar();

    m_view = new CTagsmithView(m_controller, this);
    m_view->setFrameShape(QFrame::StyledPanel);
    m_view->setFrameShadow(QFrame::Sunken);
    setCentralWidget(m_view);

    // Registered only after the view and the status bar exist, since the message handlers use
    // both.
    m_listener = std::make_unique<CQtMessageTarget>(this, [this](const PostedMessage& m) { OnMessage(m); });
    m_controller.AddListener(m_listener.get());

    // Read before BuildMenus, which puts the recent files into the menu.
    m_recent.ReadSettings();
    BuildMenus();
    UpdateTitle();
    m_view->OnJobStateChanged();
    UpdateCommandStates();

    // The enable states follow the controller's state; it changes on the
    // worker too (a finished job), so they are refreshed while idle as well.
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    // Four times a second, so a change of state shows within about a quarter of a second even
    // without a message.
    refresh->start(250);

    resize(500, 300);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the area free of panels and taskbars. In an area of 1920x1040 at
        // the origin the centre is (959, 519), which puts a 500x300 window at (709, 369).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

CMainFrame::~CMainFrame()
{
    // No message may reach this window once it is gone.
    m_controller.CancelAndWait();
    // closeEvent makes the same two calls; here they cover a window that is destroyed without
    // having been closed.
    m_controller.RemoveListener(m_listener.get());
}

// Returns null for a number without an action. BuildMenus relies on this to leave out such
// entries; callers that use the result unchecked must pass a number registered in CreateActions.
QAction* CMainFrame::GetAction(unsigned commandId) const
{
    const auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions()
{
    // Registers one command. The handler is followed by UpdateCommandStates, so enable states and
    // check marks are right after each command without the handler's help. The first key sequence
    // is the one menus display.
    auto add = [this](unsigned id, auto handler, QList<QKeySequence> keys = {}) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, handler] {
            handler();
            UpdateCommandStates();
        });
        addAction(action); // shortcuts work while the menu bar or toolbar is hidden
        m_actions[id] = action;
        return action;
    };
    add(Command::Open, [this] { m_view->Open(); }, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    // Return and Enter act as shortcuts only while the action is enabled, that is, with a loaded
    // document and no job running.
    add(Command::Brand, [this] { m_view->Brand(); },
        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    add(Command::Save, [this] { m_view->Save(); }, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    // The close is put off to the event loop, so this handler and the state update after it finish
    // before the window starts to close.
    add(Command::Exit, [this] { QTimer::singleShot(0, this, &QWidget::close); });
    add(Command::Undo, [this] { m_view->Undo(); },
        {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    add(Command::Copy, [this] { m_view->Copy(); },
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    add(Command::Paste, [this] { m_view->Paste(); },
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    add(Command::Cut, [this] { m_view->Cut(); },
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    // The handler flips the controller's flag and does not read the check mark;
    // UpdateCommandStates then sets the mark from the flag.
    add(Command::ProcessTagsInText, [this] { ToggleProcessAllTags(); })->setCheckable(true);
    add(Command::ReplaceFont, [this] { m_view->ReplaceFont(); });
    // Qt changes the check mark before it sends triggered, so isChecked already gives the wanted
    // visibility.
    QAction* toolbar = add(Command::ToggleToolbar,
                           [this] { m_toolBar->setVisible(GetAction(Command::ToggleToolbar)->isChecked()); });
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    QAction* statusBarAction = add(Command::ToggleStatusBar, [this] {
        statusBar()->setVisible(GetAction(Command::ToggleStatusBar)->isChecked());
    });
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    // Relies on the four language numbers being consecutive, 32783 to 32786. A new language needs
    // the next number and a case in LanguageOfCommand.
    for (unsigned id = Command::English; id <= Command::Spanish; ++id)
        add(id, [this, id] { SwitchLanguage(LanguageOfCommand(id)); })->setCheckable(true);
    add(Command::About, [this] { ShowAboutBox(); });
    add(Command::VisitWebsite, [this] { openAddress(m_webSiteAddress); });
    add(Command::TellAFriend, [this] { openAddress(m_tellAFriendAddress); });
    add(Command::NextField, [this] { m_view->NextField(); }, {QKeySequence(Qt::Key_Tab)});
    // Qt usually reports Shift+Tab as Backtab, so both forms are registered.
    add(Command::PreviousField, [this] { m_view->PreviousField(); },
        {QKeySequence(Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)});

    GetAction(Command::ProcessTagsInText)->setChecked(m_controller.ProcessAllTags.load());
    // The indexes follow the order in which the buttons are drawn into the strips.
    GetAction(Command::Open)->setIcon(ButtonIcon(0));
    GetAction(Command::Brand)->setIcon(ButtonIcon(1));
    GetAction(Command::Save)->setIcon(ButtonIcon(2));
    GetAction(Command::VisitWebsite)->setIcon(ButtonIcon(3));
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Equal to the size of the button pictures, so that they are not scaled down.
    m_toolBar->setIconSize(QSize(33, 24));
    // The toolbar's built-in show and hide action is not used; the ToggleToolbar command does that
    // work.
    m_toolBar->toggleViewAction()->setVisible(false);
    for (unsigned id : {Command::Open, Command::Brand, Command::Save, Command::VisitWebsite})
        m_toolBar->addAction(GetAction(id));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Keeps Qt's own popup menu for toolbars from appearing on a right click.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    // The stretch of 1 gives the text the spare width and pushes the progress bar to the right.
    bar->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // Progress messages pass their number straight to the bar, so it has to lie between 0 and 100.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(100);
    bar->addWidget(m_progress);
    m_progress->hide();
    // A help text hides the panes; the progress bar comes back after it only
    // while a job runs.
    connect(bar, &QStatusBar::messageChanged, this,
            [this](const QString& message) { m_progress->setVisible(m_busy && message.isEmpty()); });
}

// Runs at start and after each change of language. The texts come as a flat list: an entry with
// command 0 opens a new menu, and the entries after it belong to that menu until the next such
// entry.
void CMainFrame::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    // Both pointers refer to the previous menus. If the new texts have no recent files entry they
    // stay null, and the methods that use them check for that.
    m_recentMenu = nullptr;
    m_recentAnchor = nullptr;
    QMenu* menu = nullptr;
    QMenu* aboutMenu = nullptr;
    for (const MenuTextEntry& entry : LoadMenuTexts(GetLanguageId())) {
        if (entry.commandId == 0) {
            menu = new QMenu(QString::fromWCharArray(entry.text), bar);
            if (entry.popup == 5)
                aboutMenu = menu; // added last, on the right where the style allows
            else
                bar->addMenu(menu);
            continue;
        }
        // Commands listed before the first menu heading have nowhere to go and are dropped.
        if (menu == nullptr)
            continue;
        if (HasSeparatorBefore(entry.commandId))
            menu->addSeparator();
        // This entry becomes a disabled placeholder. It is shown while there are no recent files
        // and marks the place where FillRecentFilesMenu inserts them.
        if (entry.commandId == Command::RecentFirst) {
            m_recentMenu = menu;
            m_recentAnchor = menu->addAction(MenuItemText(entry.text));
            m_recentAnchor->setEnabled(false);
            m_recentAnchor->setObjectName(QStringLiteral("recentEmpty"));
            continue;
        }
        if (QAction* action = GetAction(entry.commandId)) {
            action->setText(MenuItemText(entry.text));
            menu->addAction(action);
        }
    }
    if (aboutMenu != nullptr) {
        // Styles that right-align the menus after a separator (Motif, CDE)
        // put About on the right; the others ignore the separator.
        bar->addSeparator();
        bar->addMenu(aboutMenu);
    }

    // Texts of commands the menu of this language does not name, and the
    // status and tooltip texts of every command.
    for (const auto& [id, action] : m_actions) {
        // The command number is also the number of its text, which holds both the help text and
        // the tooltip.
        const QString text = UiText(id);
        action->setStatusTip(HelpTextOf(text));
        action->setToolTip(TooltipOf(text));
        if (action->text().isEmpty())
            action->setText(HelpTextOf(text));
    }
    SetToolBarTexts();
    FillRecentFilesMenu();
}

// Replaces the recent file items with the current list. It has to run after each change of the
// list, because the items remember only their index.
void CMainFrame::FillRecentFilesMenu()
{
    if (m_recentMenu == nullptr || m_recentAnchor == nullptr)
        return;
    // actions() returns a copy of the list, so items can be removed while looping over it.
    for (QAction* action : m_recentMenu->actions()) {
        // Only items created below carry this property; the menu's other items are left alone.
        if (action->property("recentIndex").isValid()) {
            m_recentMenu->removeAction(action);
            // Deleted later, not at once: OpenRecentFile gets here from the triggered signal of
            // one of these very actions.
            action->deleteLater();
        }
    }
    const auto& entries = m_recent.GetEntries();
    // Hidden, the placeholder still keeps its place in the menu, so the insertion below works
    // either way.
    m_recentAnchor->setVisible(entries.empty());
    const QString helpText = HelpTextOf(UiText(Command::RecentFirst));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first file reads "&1 " and its path, so its digit is the access key. The path is
        // filled in last, so a %1 or %2 inside it is not replaced.
        auto* action =
            new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(ToQString(entries[i])), m_recentMenu);
        action->setProperty("recentIndex", static_cast<int>(i));
        action->setObjectName(QStringLiteral("recent%1").arg(i + 1));
        action->setStatusTip(helpText);
        action->setEnabled(m_controller.IsIdleForInput());
        connect(action, &QAction::triggered, this, [this, i] { OpenRecentFile(static_cast<int>(i)); });
        m_recentMenu->insertAction(m_recentAnchor, action);
    }
}

// Toolbar buttons show the icon text, which lets their labels differ from the menu texts of the
// same actions.
void CMainFrame::SetToolBarTexts()
{
    GetAction(Command::Open)->setIconText(UiText(UiString::ToolbarOpen));
    GetAction(Command::Brand)->setIconText(UiText(UiString::ToolbarBrand));
    GetAction(Command::Save)->setIconText(UiText(UiString::ToolbarSave));
    GetAction(Command::VisitWebsite)->setIconText(UiText(UiString::ToolbarHelp));
}

void CMainFrame::UpdateTitle()
{
    setWindowTitle(ToQString(m_controller.GetDocumentTitle()) + UiText(UiString::TitleSuffix));
}

// Derives every enable state and check mark afresh from the controller, the language and the
// window, so it can be called at any time once the actions and bars exist.
void CMainFrame::UpdateCommandStates()
{
    const JobState state = m_controller.GetState();
    // A font job runs in state Loaded: what Loaded allows waits for it too.
    const bool idle = m_controller.IsIdleForInput();
    const bool editing = idle && (state == JobState::Loaded || state == JobState::Ready);
    GetAction(Command::Open)->setEnabled(idle);
    // Brand needs the state Loaded and Save the state Ready, so the two are never enabled
    // together.
    GetAction(Command::Brand)->setEnabled(idle && state == JobState::Loaded);
    GetAction(Command::ReplaceFont)->setEnabled(idle && state == JobState::Loaded);
    GetAction(Command::Save)->setEnabled(idle && state == JobState::Ready);
    for (unsigned id : {Command::Undo, Command::Copy, Command::Paste, Command::Cut, Command::NextField,
                        Command::PreviousField})
        GetAction(id)->setEnabled(editing);
    if (m_recentMenu != nullptr) {
        for (QAction* action : m_recentMenu->actions())
            if (action->property("recentIndex").isValid())
                action->setEnabled(idle);
    }
    // setChecked does not send triggered, so setting marks here does not run the commands'
    // handlers.
    GetAction(Command::ProcessTagsInText)->setChecked(m_controller.ProcessAllTags.load());
    const unsigned short language = GetLanguageId();
    for (unsigned id = Command::English; id <= Command::Spanish; ++id)
        GetAction(id)->setChecked(LanguageOfCommand(id) == language);
    // isHidden looks at the bar's own setting. isVisible would also be false while the window
    // itself is not shown, and would clear the mark.
    GetAction(Command::ToggleToolbar)->setChecked(!m_toolBar->isHidden());
    GetAction(Command::ToggleStatusBar)->setChecked(!statusBar()->isHidden());
    m_statusText->setText(UiText(UiString::Ready));
}

void CMainFrame::OpenRecentFile(int index)
{
    const auto& entries = m_recent.GetEntries();
    // The index may be out of range and a job may have started since the menu was filled, so both
    // are checked again.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size() || !m_controller.IsIdleForInput())
        return;
    // Copied, because Add changes the list that entries refers to.
    const std::wstring path = entries[static_cast<std::size_t>(index)];
    m_recent.Add(path);
    FillRecentFilesMenu();
    m_view->LoadPath(ToQString(path));
}

void CMainFrame::SwitchLanguage(unsigned short languageId)
{
    // The language is set first, since the title, the menus and the view all fetch their texts in
    // the current language.
    if (languageId != GetLanguageId()) {
        SetLanguage(languageId);
        UpdateTitle();
        BuildMenus();
        m_view->ReloadTexts();
    }
    // Needed even when the language stays the same: choosing the current one again has just
    // unchecked its item.
    UpdateCommandStates();
}

void CMainFrame::ShowAboutBox()
{
    CAboutDlg about(m_webSiteAddress, this);
    // Passes on the window's own opener, so replacing that one also covers the link in the box.
    about.openAddress = openAddress;
    about.exec();
}

void CMainFrame::ToggleProcessAllTags()
{
    m_controller.ProcessAllTags = !m_controller.ProcessAllTags.load();
    // Laid out again after the flag has changed, so the view works from the new setting.
    m_view->LayOut();
}

void CMainFrame::OnMessage(const PostedMessage& message)
{
    // closeEvent sets this flag; messages that still arrive afterwards are dropped.
    if (m_closing)
        return;
    switch (message.message) {
    case WM_JOB_STATE:
        OnJobState();
        break;
    case WM_JOB_PROGRESS:
        m_progress->setValue(static_cast<int>(message.wParam));
        break;
    case WM_JOB_DONE:
        // The first parameter carries the operation that ended, the second its outcome.
        OnJobDone(static_cast<unsigned>(message.wParam), static_cast<unsigned>(message.lParam));
        break;
    default:
        break;
    }
}

void CMainFrame::OnJobState()
{
    UpdateTitle();
    // Reset before the bar is shown, so it does not start with the value of the previous job.
    m_progress->setValue(0);
    m_busy = !m_controller.IsIdleForInput();
    // While a help text is displayed the bar stays hidden; the messageChanged handler shows it
    // once the text is gone, using m_busy.
    m_progress->setVisible(m_busy && statusBar()->currentMessage().isEmpty());
    m_view->OnJobStateChanged();
    UpdateCommandStates();
}

void CMainFrame::OnJobDone(unsigned operation, unsigned outcome)
{
    // Done before a message box can open, so the box does not come up under the wait cursor. An
    // outcome other than failure or success brings no message.
    m_view->ClearWaitCursor();
    if (outcome == JobFailed) {
        ShowMessageBox(this, ToQString(m_controller.GetErrorText()), QMessageBox::Information);
    } else if (outcome == JobSucceeded && (operation == JobLoad || operation == JobFontReplacement)) {
        // The document title is stored as the recent entry and later goes to LoadPath as a path,
        // so after these operations it has to be one.
        m_recent.Add(m_controller.GetDocumentTitle());
        m_recent.WriteSettings();
        FillRecentFilesMenu();
    } else if (outcome == JobSucceeded && operation == JobBrand) {
        ShowFallbackUses();
    }
    UpdateCommandStates();
}

void CMainFrame::ShowFallbackUses()
{
    const std::vector<FallbackUse> uses = m_controller.GetFallbackUses();
    const std::vector<std::wstring> lines = DescribeFallbackUses(uses, GetLanguageId());
    // With nothing to report no box appears, and the branding ends silently.
    if (lines.empty())
        return;
    const QString savedAs = QFileInfo(ToQString(m_controller.GetOutputPath())).fileName();
    // The newline here and the one before each line below leave an empty line between the "saved"
    // sentence and the list.
    QString text = ToQString(FormatTextIn(GetLanguageId(), UiString::Saved, {FromQString(savedAs)})) + "\n";
    for (const std::wstring& line : lines)
        text += "\n" + ToQString(line);
    // Lost characters make a wrong document: a warning, not a note.
    ShowMessageBox(this, text, AnyCharactersLeftOut(uses) ? QMessageBox::Warning : QMessageBox::Information);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Hidden first, so that waiting for the job to stop is not seen.
    m_closing = true;
    hide();
    // m_closing is already set, so messages delivered during this wait are ignored. The listener
    // is removed only after the job has stopped.
    m_controller.CancelAndWait();
    m_controller.RemoveListener(m_listener.get());
    event->accept();
}
