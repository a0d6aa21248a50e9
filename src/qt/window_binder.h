#pragma once

#include "form/controls.h"
#include "qt/port_map.h"

#include <QObject>
#include <array>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kv7000 {

class MainWindow;
class Tool;

// Joins the window model to the widgets of the main window: every button and list choice goes to
// its handler through the event gate, operator edits go into the model, and refresh() shows the
// model in the widgets. It has no behaviour of its own.
class WindowBinder : public QObject {
    Q_OBJECT

public:
    // `ports` tells which device each entry of the port list stands for.
    WindowBinder(Tool& tool, MainWindow& window, PortMap ports, QObject* parent = nullptr);

    // Writes the model into the widgets: texts, captions, colours, lists and the indicator.
    void refresh();
    // The port list's tool tips follow a changed map.
    void setPorts(PortMap ports) { m_ports = std::move(ports); }

private:
    struct FieldView {
        TextField* field;
        QLineEdit* line = nullptr;
        QPlainTextEdit* lines = nullptr;
    };
    struct LabelView {
        const Label* label;
        QLabel* widget;
    };
    struct ListView {
        const ListControl* list;
        QComboBox* widget;
        // The entries last written into the widget: the same entries are not compared again item
        // by item at every refresh.
        std::vector<std::string> shownEntries;
        // The list's text as last converted for the widget.
        std::string shownText;
        QString shownQText;
    };

    void bindButtons();
    void bindLists();
    void bindTextFields();
    void bindIndicator();
    void showIndicator();
    void showField(const FieldView& view);
    void showList(ListView& view);
    QString portToolTip(int index) const;

    Tool& m_tool;
    MainWindow& m_window;
    PortMap m_ports;
    std::vector<FieldView> m_fields;
    std::vector<LabelView> m_labels;
    std::vector<ListView> m_lists;
    QComboBox* m_portList = nullptr;
    std::array<QLabel*, 3> m_images{}; // by IndicatorImage
    // The order of the images on the screen, bottom to top: at first none is known to be placed.
    std::vector<IndicatorImage> m_shownStack;
    // Set while the model is written into the widgets, so that the widgets' change signals are
    // not taken for operator edits.
    bool m_refreshing = false;
};

} // namespace kv7000
