#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv7000 {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Black{0, 0, 0};

struct TextField {
    std::string text;
    Rgb textColour = Black;
    bool visible = true;
};

struct Label {
    std::string caption;
};

// A drop-down list. Selecting an entry, by the operator or from code, runs the click handler
// before it returns; typing into the shown text raises nothing.
class ListControl {
public:
    ListControl(std::vector<std::string> entries, std::string shownText);

    const std::vector<std::string>& entries() const { return m_entries; }
    int selectedIndex() const { return m_selectedIndex; }
    const std::string& text() const { return m_text; }

    void clear();
    void addItem(std::string entry);
    // Selects entry `index` (-1 for none) and runs the click handler.
    void setSelectedIndex(int index);
    void setClickHandler(std::function<void()> handler) { m_onClick = std::move(handler); }

private:
    std::vector<std::string> m_entries;
    int m_selectedIndex = -1;
    std::string m_text;
    std::function<void()> m_onClick;
};

enum class IndicatorImage { imgConnected, ImgYellow, imgNotConnected };

// The three stacked indicator images; only the one on top is visible.
class Indicator {
public:
    // Bottom to top.
    using Stack = std::array<IndicatorImage, 3>;

    void raise(IndicatorImage image);
    IndicatorImage top() const { return m_stack.back(); }
    const Stack& stack() const { return m_stack; }

private:
    Stack m_stack{IndicatorImage::imgConnected, IndicatorImage::ImgYellow,
                  IndicatorImage::imgNotConnected};
};

// A repeating timer; it ticks only while enabled with an interval above zero.
struct TimerModel {
    int interval = 0;
    bool enabled = false;
    bool ticks() const { return enabled && interval > 0; }
};

} // namespace kv7000
