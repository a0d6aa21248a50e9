#include "qt/shell_window.h"

#include "qt/eliding_label.h"
#include "qt/main_window.h"
#include "qt/status_bar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace kv7000 {

ShellWindow::ShellWindow()
    : QMainWindow(nullptr, FixedWindowFlags)
    , m_file(menuBar()->addMenu(tr("文件")))
    , m_view(menuBar()->addMenu(tr("查看")))
    , m_tools(menuBar()->addMenu(tr("工具")))
    , m_help(menuBar()->addMenu(tr("帮助")))
    , m_port(new ElidingLabel(this))
    , m_exchange(new ElidingLabel(this))
    , m_log(new ElidingLabel(this))
    , m_wake(new ElidingLabel(this))
    , m_cancel(new QToolButton(this)) {
    // As the bar QMainWindow makes itself: its parts' texts never widen the window.
    auto* bar = new StatusBar(this);
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStatusBar(bar);
    m_wake->setObjectName(QStringLiteral("wakeStatus"));
    m_cancel->setObjectName(QStringLiteral("cancelWaiting"));
    m_cancel->setText(tr("取消"));
    m_cancel->setPopupMode(QToolButton::MenuButtonPopup);
    m_cancel->hide();
    m_port->setObjectName(QStringLiteral("portStatus"));
    m_exchange->setObjectName(QStringLiteral("exchangeStatus"));
    m_log->setObjectName(QStringLiteral("logStatus"));
    m_log->hide();
    // Each part as wide as its text; when the window is too narrow for all of them, the texts are
    // shortened with "…" rather than cut or the window widened.
    statusBar()->addWidget(m_port);
    statusBar()->addWidget(m_exchange, 1);
    statusBar()->addPermanentWidget(m_log);
    statusBar()->addPermanentWidget(m_wake);
    statusBar()->addPermanentWidget(m_cancel);
    statusBar()->setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
#if QT_CONFIG(dockwidget)
    // The window has no docks or tool bars to animate; animated, every layout of the status bar
    // would make and delete an animation of the form standing still. A Qt without dock widgets
    // animates nothing.
    setAnimated(false);
#endif
}

void ShellWindow::setForm(MainWindow* form) {
    setCentralWidget(form);
    setWindowTitle(form->windowTitle());
    setWindowIcon(form->windowIcon());
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void ShellWindow::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    adjustSize();
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

} // namespace kv7000
