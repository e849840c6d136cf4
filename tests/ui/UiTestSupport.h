#pragma once

#include "app/TagsmithDoc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Runs `action` on the next modal window (message box, file dialog, dialog)
// once it is shown, as a user would answer it. Call before the code that opens
// the window; the action runs inside that window's event loop.
inline void AnswerNextModal(std::function<void(QWidget*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            action(modal);
        } else if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
        }
    });
    timer->start(20);
}

// Processes events until `done` holds or the time is up; true when it holds.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Types a path into a file dialog's name field and confirms it, as a user
// would. (selectFile is not enough: for a path in another folder the dialog
// changes folder later and keeps its old name meanwhile.)
inline void ChooseFile(QFileDialog* dialog, const QString& path)
{
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}

// A real controller whose job can be held at its first progress report, so
// that a test sees the window while a job runs.
class CHoldableDoc : public CTagsmithDoc {
public:
    ~CHoldableDoc() override
    {
        // The job must not call into this part of the object once it is gone.
        Release();
        while (WaitWhileBusy(std::chrono::milliseconds(100))) {
        }
    }

    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_gate.notify_all();
    }

    bool OnProgress(const char* stepText, int percent) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_gate.wait(lock, [this] { return !m_hold; });
        }
        return CTagsmithDoc::OnProgress(stepText, percent);
    }

    // Told after every brand besides what the library tells, as if the tags'
    // fonts lacked these characters. Set while no brand runs.
    std::vector<FallbackUse> addedFallbackUses;

protected:
    bool ReplaceAndSave(const FallbackFontChooser& fallbackFonts, std::vector<FallbackUse>& uses) override
    {
        const bool saved = CTagsmithDoc::ReplaceAndSave(fallbackFonts, uses);
        uses.insert(uses.end(), addedFallbackUses.begin(), addedFallbackUses.end());
        return saved;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_hold = false;
};
