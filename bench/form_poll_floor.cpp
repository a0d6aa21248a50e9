// The floor of a window that shows the form: the least Qt loop that polls a sensor, under the
// tool's window on the window's event dispatcher (glib's), showing what the form shows of each
// poll and nothing else: at the request the received box emptied, the poll counter advanced and
// the waiting image raised; at the reply its dump, the reply counter and the connected image. No
// handlers, no monitor, no status bar texts. One of the contenders of load_bench; run offscreen:
//
//   QT_QPA_PLATFORM=offscreen form_poll_floor DEVICE [INTERVAL]      (50 ms unless given)

#include "poll_floor.h"
#include "protocol/hex_text.h"
#include "qt/main_window.h"
#include "qt/shell_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>

namespace {

// The form in the tool's window, changed as a poll changes it.
class FormView {
public:
    FormView() {
        auto* form = new kv7000::MainWindow(&m_shell);
        m_shell.setForm(form);
        m_received = form->control<QPlainTextEdit>("txtState");
        m_polls = form->control<QLabel>("lblCounter");
        m_replies = form->control<QLabel>("lblErrCounter");
        m_waiting = form->control<QLabel>("ImgYellow");
        m_connected = form->control<QLabel>("imgConnected");
        m_shell.centreOnScreen();
        m_shell.show();
    }

    void requested() {
        m_received->setPlainText({});
        m_polls->setText(QString::number(++m_pollCount));
        m_waiting->raise();
    }

    void answered(std::span<const unsigned char> reply) {
        m_received->setPlainText(QString::fromStdString(kv7000::receiveDump(reply)));
        m_replies->setText(QString::number(++m_replyCount));
        m_connected->raise();
    }

private:
    kv7000::ShellWindow m_shell;
    QPlainTextEdit* m_received = nullptr;
    QLabel* m_polls = nullptr;
    QLabel* m_replies = nullptr;
    QLabel* m_waiting = nullptr;
    QLabel* m_connected = nullptr;
    long m_pollCount = 0;
    long m_replyCount = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: form_poll_floor DEVICE [INTERVAL]\n", stderr);
        return 2;
    }
    const QApplication app(argc, argv);
    FormView form;
    return kv7000::pollFloor(
        "form_poll_floor", argv[1], argc > 2 ? std::atoi(argv[2]) : 50,
        {[&form] { form.requested(); },
         [&form](std::span<const unsigned char> reply) { form.answered(reply); }});
}
