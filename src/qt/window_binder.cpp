#include "qt/window_binder.h"

#include "form/tool.h"
#include "handlers/wiring.h"
#include "qt/main_window.h"
#include "qt/qt_wording.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>
#include <string>

namespace kv7000 {
namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

template <typename Widget> Widget* requiredWidget(const MainWindow& window, std::string_view name) {
    auto* widget = window.control<Widget>(name);
    if (widget == nullptr) {
        throw std::logic_error("the main window has no widget for " + std::string(name));
    }
    return widget;
}

std::size_t imageIndex(IndicatorImage image) {
    return static_cast<std::size_t>(image);
}

} // namespace

WindowBinder::WindowBinder(Tool& tool, MainWindow& window, PortMap ports, QObject* parent)
    : QObject(parent)
    , m_tool(tool)
    , m_window(window)
    , m_ports(std::move(ports)) {
    bindButtons();
    bindLists();
    bindTextFields();
    bindIndicator();
    for (const std::string_view name : wireNames(WireKind::Label)) {
        m_labels.push_back({findLabel(m_tool.window, name), requiredWidget<QLabel>(window, name)});
    }
}

void WindowBinder::bindButtons() {
    for (const std::string_view name : wireNames(WireKind::Button)) {
        connect(requiredWidget<QPushButton>(m_window, name), &QPushButton::clicked, this,
                [this, name] { click(m_tool, name); });
    }
}

void WindowBinder::bindLists() {
    for (const std::string_view name : wireNames(WireKind::List)) {
        ListControl* list = findList(m_tool.window, name);
        auto* combo = requiredWidget<QComboBox>(m_window, name);
        m_lists.push_back({list, combo, {}, {}, {}});
        // Only the port and baud lists have a click handler; the others are display only.
        if (findWire(name, WireKind::List)->handler) {
            connect(combo, &QComboBox::activated, this, [this, list](int index) {
                m_tool.gate.run([list, index] { list->setSelectedIndex(index); });
            });
        }
    }
    m_portList = m_lists.front().widget;
}

void WindowBinder::bindTextFields() {
    for (const std::string_view name : wireNames(WireKind::TextField)) {
        FieldView view{findTextField(m_tool.window, name)};
        TextField* field = view.field;
        if (auto* line = m_window.control<QLineEdit>(name)) {
            view.line = line;
            connect(line, &QLineEdit::textEdited, this,
                    [field](const QString& text) { field->text = text.toStdString(); });
        } else {
            auto* lines = requiredWidget<QPlainTextEdit>(m_window, name);
            view.lines = lines;
            connect(lines, &QPlainTextEdit::textChanged, this, [this, field, lines] {
                if (!m_refreshing) {
                    field->text = lines->toPlainText().toStdString();
                }
            });
        }
        m_fields.push_back(view);
    }
}

void WindowBinder::bindIndicator() {
    // The table lists the images in the order of IndicatorImage.
    std::size_t index = 0;
    for (const std::string_view name : wireNames(WireKind::Image)) {
        m_images.at(index++) = requiredWidget<QLabel>(m_window, name);
    }
}

void WindowBinder::refresh() {
    m_refreshing = true;
    for (const FieldView& view : m_fields) {
        showField(view);
    }
    for (const LabelView& view : m_labels) {
        view.widget->setText(qText(view.label->caption));
    }
    for (ListView& view : m_lists) {
        showList(view);
    }
    showIndicator();
    m_refreshing = false;
}

void WindowBinder::showIndicator() {
    // The images keep the order they were shown in up to the first one whose place changed; from
    // there they are raised bottom to top, the image raised last lying on top. Each raise repaints
    // the indicator, so a refresh that changes nothing raises nothing.
    const Indicator::Stack& stack = m_tool.window.indicator.stack();
    std::size_t kept = 0;
    for (std::size_t shown = 0; kept < stack.size() && shown < m_shownStack.size(); ++shown) {
        if (m_shownStack[shown] == stack[kept]) {
            ++kept;
        }
    }
    for (std::size_t i = kept; i < stack.size(); ++i) {
        m_images[imageIndex(stack[i])]->raise();
    }
    m_shownStack.assign(stack.begin(), stack.end());
}

void WindowBinder::showField(const FieldView& view) {
    const QString text = qText(view.field->text);
    QWidget* widget = view.line;
    if (view.line != nullptr) {
        if (view.line->text() != text) {
            view.line->setText(text);
        }
    } else {
        widget = view.lines;
        if (view.lines->toPlainText() != text) {
            view.lines->setPlainText(text);
        }
    }
    const Rgb& colour = view.field->textColour;
    QPalette palette = widget->palette();
    const QColor wanted(colour.red, colour.green, colour.blue);
    if (palette.color(QPalette::Text) != wanted) {
        palette.setColor(QPalette::Text, wanted);
        widget->setPalette(palette);
    }
    if (widget->isHidden() == view.field->visible) {
        widget->setVisible(view.field->visible);
    }
}

void WindowBinder::showList(ListView& view) {
    QComboBox* combo = view.widget;
    const auto& entries = view.list->entries();
    const bool same =
        entries == view.shownEntries && combo->count() == static_cast<int>(entries.size());
    if (!same) {
        combo->clear();
        for (const std::string& entry : entries) {
            combo->addItem(coreText(entry));
        }
        if (combo == m_portList) {
            for (int i = 0; i < combo->count(); ++i) {
                combo->setItemData(i, portToolTip(i), Qt::ToolTipRole);
            }
        }
        view.shownEntries = entries;
    }
    // With no entry chosen the list still shows its text: the entry of that text where there is
    // one (the display-only lists, the port list before start-up), else the text alone.
    if (view.shownText != view.list->text()) {
        view.shownText = view.list->text();
        view.shownQText = coreText(view.shownText);
    }
    const QString& text = view.shownQText;
    const int selected = view.list->selectedIndex();
    combo->setCurrentIndex(selected >= 0 ? selected : combo->findText(text));
    combo->setPlaceholderText(text);
    if (combo == m_portList) {
        const QString tip =
            combo->currentIndex() < 0 ? QString{} : portToolTip(combo->currentIndex());
        // Setting a tool tip sends the widget an event even when it is the same.
        if (combo->toolTip() != tip) {
            combo->setToolTip(tip);
        }
    }
}

QString WindowBinder::portToolTip(int index) const {
    // Entry i chooses port number i + 1.
    const int number = index + 1;
    const auto device = m_ports.device(number);
    return QStringLiteral("COM%1: %2")
        .arg(number)
        .arg(device ? *device : QStringLiteral("no device"));
}

} // namespace kv7000
