/*
 * Keeps a drop-down list's entries, selection and shown text in step, and reorders the stacked
 * indicator images.
 */
#include "form/controls.h"

#include <algorithm>

namespace kv7000 {

ListControl::ListControl(std::vector<std::string> entries, std::string shownText)
    : m_entries(std::move(entries))
    , m_text(std::move(shownText)) {}

void ListControl::clear() {
    m_entries.clear();
    m_selectedIndex = -1;
    m_text.clear();
}

void ListControl::addItem(std::string entry) {
    m_entries.push_back(std::move(entry));
}

void ListControl::setSelectedIndex(int index) {
    const bool valid = index >= 0 && index < static_cast<int>(m_entries.size());
    // An index outside the list counts as no selection; the shown text then stays, and the handler
    // still runs.
    m_selectedIndex = valid ? index : -1;
    if (valid) {
        m_text = m_entries[static_cast<std::size_t>(index)];
    }
    if (m_onClick) {
        m_onClick();
    }
}

void Indicator::raise(IndicatorImage image) {
    const auto it = std::find(m_stack.begin(), m_stack.end(), image);
    // The images above move down one place: raising the bottom one of A, B, C gives B, C, A.
    std::rotate(it, it + 1, m_stack.end());
}

} // namespace kv7000
