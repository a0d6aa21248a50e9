#pragma once

#include <QMainWindow>
#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace kv7000 {

class MainWindow;

// The tool's window around the form: a menu bar above it and a status bar below it. The form keeps
// its own controls and geometry; the window takes the form's title and stays as fixed as the form.
class ShellWindow : public QMainWindow {
    Q_OBJECT

public:
    ShellWindow();

    // Puts the form in the middle; the window then sizes itself around it.
    void setForm(MainWindow* form);
    // Places the window in the middle of the screen it opens on.
    void centreOnScreen();

    QMenu* fileMenu() const { return m_file; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* toolsMenu() const { return m_tools; }
    QMenu* helpMenu() const { return m_help; }
    // Left to right in the status bar: the port and its line, the last exchange in words.
    QLabel* portStatus() const { return m_port; }
    QLabel* exchangeStatus() const { return m_exchange; }
    // What went wrong with a log file while it is written (a full disk, a file removed).
    QLabel* logStatus() const { return m_log; }
    // Requests waiting for a sleeping sensor, and the button that cancels them.
    QLabel* wakeStatus() const { return m_wake; }
    QToolButton* cancelWaiting() const { return m_cancel; }
    // Asked before the window closes; false keeps it open.
    void setMayClose(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> m_mayClose;
    QMenu* m_file;
    QMenu* m_view;
    QMenu* m_tools;
    QMenu* m_help;
    QLabel* m_port;
    QLabel* m_exchange;
    QLabel* m_log;
    QLabel* m_wake;
    QToolButton* m_cancel;
};

} // namespace kv7000
