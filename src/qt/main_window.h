#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string_view>

namespace Ui {
class frmMain;
}

namespace kv7000 {

// The object name of the widget that shows a control: "txtValue(2)" is presented by the widget
// "txtValue_2", as object names cannot hold brackets. Names without an index stay as they are.
QString widgetName(std::string_view control);

// A fixed window with no maximise button.
inline constexpr Qt::WindowFlags FixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The window frmMain. Its look comes from main_window.ui; it holds no behaviour: a binder moves
// the model into its widgets and the operator's actions out of them.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The widget presenting the control `name` of the window model, or null when none does.
    template <typename Widget> Widget* control(std::string_view name) const {
        return findChild<Widget*>(widgetName(name));
    }

    // Places the window in the middle of the screen it opens on.
    void centreOnScreen();

private:
    std::unique_ptr<Ui::frmMain> m_ui;
};

} // namespace kv7000
