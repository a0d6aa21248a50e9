/*
 * Runs a text script of operator actions against the tool, one line at a time, and prints what the
 * script asks for. runLines() reads a line with bounded memory and hands it to
 * ScriptRun::runLine(), which picks the method for its first word. Each of these methods returns
 * nothing on success or the reason it could not act, and the first reason ends the script with its
 * line number. An apply line blocks the script, but not the host's event loop, until its
 * provisioning run has ended. Requests that end in the wake queue are printed through a callback
 * set before the first line runs.
 */
#include "script/operator_script.h"

#include "form/tool.h"
#include "handlers/wiring.h"
#include "monitor/exchange_csv.h"
#include "monitor/exchange_text.h"
#include "provision/profile_file.h"
#include "provision/provisioning_run.h"
#include "wake/wake_queue.h"

#include <array>
#include <charconv>
#include <istream>
#include <ostream>
#include <utility>

namespace kv7000 {
namespace {

// The longest wait a line may ask for: one day.
constexpr int MaxWaitMilliseconds = 24 * 60 * 60 * 1000;
// No script of actions comes near these; a file that does (a device, a file of something else)
// is refused before it can fill the memory.
constexpr std::size_t MaxLineBytes = std::size_t{1} << 20;
// 16 MiB, or 16777216 bytes, newlines included; a single line may take 1 MiB of that.
constexpr std::size_t MaxScriptBytes = std::size_t{16} << 20;
// How long an apply line lets the event loop run between two looks at its run.
constexpr int ApplyWaitSlice = 5;
// New bus addresses, as the address change accepts them.
constexpr int LowestNewAddress = 1;
constexpr int HighestNewAddress = 250;

enum class LineRead { Line, End, LineTooLong, ScriptTooLong, Unreadable };

// Reads the next line, without its newline, a piece at a time, counting every byte read into
// `scriptBytes`.
LineRead readLine(std::istream& script, std::string& line, std::size_t& scriptBytes) {
    // The caller's string is reused for each line, so its old content has to go first.
    line.clear();
    // A stream that could not even be opened (a folder, on some systems) cannot be read either.
    if (script.fail() && !script.eof()) {
        return LineRead::Unreadable;
    }
    std::array<char, 4096> piece{};
    for (;;) {
        // Takes at most 4095 characters, since get() ends the piece with a null, and leaves the
        // newline in the stream. A line of 5000 bytes arrives as 4095 and then 905. gcount() gives
        // the length, so null bytes within the text are kept.
        script.get(piece.data(), static_cast<std::streamsize>(piece.size()), '\n');
        const auto read = static_cast<std::size_t>(script.gcount());
        line.append(piece.data(), read);
        scriptBytes += read;
        // Both limits are checked after every piece, so a line grows past its limit by less than
        // one piece before it is refused.
        if (scriptBytes > MaxScriptBytes) {
            return LineRead::ScriptTooLong;
        }
        if (line.size() > MaxLineBytes) {
            return LineRead::LineTooLong;
        }
        if (script.bad()) {
            return LineRead::Unreadable;
        }
        // A last line without a newline is still a line. The call after it reads nothing, finds
        // eof again and returns End.
        if (script.eof()) {
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        // Nothing read before the newline counts as a failed read; the newline is still there.
        script.clear();
        // Without a newline next, the piece was merely full and the loop goes on with the same
        // line. The newline is counted too, so a file of nothing but empty lines also reaches the
        // limit.
        if (script.peek() == '\n') {
            script.ignore();
            return ++scriptBytes > MaxScriptBytes ? LineRead::ScriptTooLong : LineRead::Line;
        }
    }
}

// Why a script cannot be read on; nothing for a line or its end.
std::optional<std::string> readFailure(LineRead read) {
    switch (read) {
    case LineRead::LineTooLong:
        return "a line may hold at most " + std::to_string(MaxLineBytes) + " bytes";
    case LineRead::ScriptTooLong:
        return "a script may hold at most " + std::to_string(MaxScriptBytes) + " bytes";
    case LineRead::Unreadable:
        return std::string("the script cannot be read");
    case LineRead::Line:
    case LineRead::End:
        break;
    }
    return std::nullopt;
}

std::string_view trimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Also drops a carriage return at the end, which trimLeft() does not treat as a blank.
std::string_view trim(std::string_view text) {
    text = trimLeft(text);
    const auto last = text.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Splits off the first word; the rest keeps its blanks after the single separating blank.
std::pair<std::string_view, std::string_view> splitWord(std::string_view text) {
    // Only one blank is taken away: "Text1  5" with two blanks gives "Text1" and " 5", so a typed
    // text can begin with a blank. Without any blank the rest is empty.
    const auto blank = text.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, blank), text.substr(blank + 1)};
}

const char* flag(bool value) {
    return value ? "true" : "false";
}

const char* imageName(IndicatorImage image) {
    switch (image) {
    case IndicatorImage::imgConnected:
        return "imgConnected";
    case IndicatorImage::ImgYellow:
        return "ImgYellow";
    case IndicatorImage::imgNotConnected:
        break;
    }
    return "imgNotConnected";
}

// Nothing means an unknown name, which differs from a known one with an empty value: an empty
// CmdText prints as "CmdText=".
std::optional<std::string> stateValue(const ToolState& state, std::string_view name) {
    if (name == "CommNum") {
        return std::to_string(state.CommNum);
    }
    if (name == "CommRate") {
        return std::to_string(state.CommRate);
    }
    if (name == "HiByte") {
        return std::to_string(state.HiByte);
    }
    if (name == "LoByte") {
        return std::to_string(state.LoByte);
    }
    if (name == "CmdKind") {
        return std::to_string(state.CmdKind);
    }
    if (name == "ReplyLength") {
        return std::to_string(state.ReplyLength);
    }
    if (name == "CmdText") {
        return state.CmdText;
    }
    if (name == "RecvCount") {
        return std::to_string(state.RecvCount);
    }
    if (name == "CommReady") {
        return flag(state.CommReady);
    }
    return std::nullopt;
}

// Carries out single script lines. It refers to the tool, host, output and wording without owning
// them, so they must outlive it. What a line leaves for later ones is kept in the tool, the wake
// queue or m_newAddress.
class ScriptRun {
public:
    ScriptRun(Tool& tool, ScriptHost& host, std::ostream& out, WakeQueue* wake,
              const Wording& wording, ScriptProvisioning provisioning)
        : m_tool(tool)
        , m_host(host)
        , m_out(out)
        , m_wake(wake)
        , m_wording(wording)
        , m_provisioning(std::move(provisioning)) {}

    // Runs one line; the reason it cannot, or nothing.
    std::optional<std::string> runLine(std::string_view line);

private:
    std::optional<std::string> type(std::string_view rest);
    std::optional<std::string> cancel(std::string_view rest);
    std::optional<std::string> choose(std::string_view rest);
    std::optional<std::string> click(std::string_view rest);
    std::optional<std::string> wait(std::string_view rest);
    std::optional<std::string> print(std::string_view rest);
    std::optional<std::string> set(std::string_view rest);
    std::optional<std::string> setWake(std::string_view setting, std::string_view value);
    std::optional<std::string> valueOf(std::string_view name);
    std::optional<std::string> apply(std::string_view rest);
    std::optional<std::string> setNewAddress(std::string_view value);

    Tool& m_tool;
    ScriptHost& m_host;
    std::ostream& m_out;
    WakeQueue* m_wake;
    const Wording& m_wording;
    ScriptProvisioning m_provisioning;
    // Set by `set newaddress` and handed to each later apply until it is changed or set to off.
    std::optional<std::uint8_t> m_newAddress;
};

std::optional<std::string> ScriptRun::runLine(std::string_view line) {
    // Scripts with CRLF line ends keep the carriage return after readLine(). It must go here
    // because type() stores its text untrimmed and would put it in the field.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const auto content = trimLeft(line);
    if (content.empty() || content.front() == '#') {
        return std::nullopt;
    }
    const auto [action, rest] = splitWord(content);
    if (action == "type") {
        return type(rest);
    }
    if (action == "choose") {
        return choose(rest);
    }
    if (action == "click") {
        return click(rest);
    }
    if (action == "wait") {
        return wait(rest);
    }
    if (action == "print") {
        return print(rest);
    }
    if (action == "set") {
        return set(rest);
    }
    // Without a provisioning run and a way to start it, apply is reported as an unknown action;
    // cancel is treated likewise without a wake queue.
    if (action == "apply" && m_provisioning.run != nullptr && m_provisioning.start) {
        return apply(rest);
    }
    if (action == "cancel" && m_wake != nullptr) {
        return cancel(trim(rest));
    }
    return "unknown action '" + std::string(action) + "'";
}

// `cancel` ends every waiting request, `cancel N` the N-th of those waiting now; with fewer
// waiting (they may have ended meanwhile) it does nothing.
std::optional<std::string> ScriptRun::cancel(std::string_view rest) {
    if (rest.empty()) {
        m_wake->cancelAll(translatable("core", "操作员取消"));
        return std::nullopt;
    }
    std::size_t position = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), position);
    // The whole word has to be a number: "2x" stops before the x and "-1" does not parse as
    // unsigned. Positions count from 1, so 0 is refused.
    if (error != std::errc{} || end != rest.data() + rest.size() || position == 0) {
        return "cancel takes the number of a waiting request, not '" + std::string(rest) + "'";
    }
    const auto& waiting = m_wake->waiting();
    // With three requests waiting, 3 cancels the last one and 4 does nothing, without an error.
    if (position <= waiting.size()) {
        m_wake->cancel(waiting[position - 1].id, translatable("core", "操作员取消"));
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRun::type(std::string_view rest) {
    const auto [control, text] = splitWord(rest);
    if (control.empty()) {
        return std::string("type needs a text field");
    }
    TextField* field = findTextField(m_tool.window, control);
    if (field == nullptr) {
        return "no text field '" + std::string(control) + "'";
    }
    // The text goes in as written, blanks at its end included. A line without text empties the
    // field.
    field->text = std::string(text);
    return std::nullopt;
}

std::optional<std::string> ScriptRun::choose(std::string_view rest) {
    const auto [control, wanted] = splitWord(trim(rest));
    // These are the only names passed to findList() here, and its result is used below without a
    // null check. Allowing another name needs a list of that name in the window.
    if (control != "Combo1" && control != "Combo2") {
        return std::string("choose works on Combo1 or Combo2");
    }
    ListControl* list = findList(m_tool.window, control);
    const auto& entries = list->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The entry must match in full and in the window's own words, since no translation is
        // applied here. With equal entries the first one is taken.
        if (entries[i] == trim(wanted)) {
            m_tool.gate.run([list, i] { list->setSelectedIndex(static_cast<int>(i)); });
            return std::nullopt;
        }
    }
    return std::string(control) + " has no entry '" + std::string(trim(wanted)) + "'";
}

std::optional<std::string> ScriptRun::click(std::string_view rest) {
    const auto control = trim(rest);
    // The qualification is needed: inside the class the member click() hides the free function of
    // the same name.
    if (!kv7000::click(m_tool, control)) {
        return "no button '" + std::string(control) + "'";
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRun::wait(std::string_view rest) {
    const auto text = trim(rest);
    int milliseconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    // The number must fill the whole word: "1.5" stops at the point, "+5" is not accepted by
    // from_chars, and a value too large for an int gives an error. The upper end is 86400000, one
    // day.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        milliseconds < 0 || milliseconds > MaxWaitMilliseconds) {
        return "wait needs milliseconds from 0 to " + std::to_string(MaxWaitMilliseconds);
    }
    m_host.wait(milliseconds);
    return std::nullopt;
}

std::optional<std::string> ScriptRun::print(std::string_view rest) {
    const auto name = trim(rest);
    const auto value = valueOf(name);
    if (!value) {
        return "nothing to print by the name '" + std::string(name) + "'";
    }
    // std::endl flushes, so a program reading the output through a pipe gets the value before the
    // next line runs.
    m_out << name << '=' << *value << std::endl;
    return std::nullopt;
}

std::optional<std::string> ScriptRun::set(std::string_view rest) {
    const auto [setting, valueText] = splitWord(trim(rest));
    const auto value = trim(valueText);
    if (setting == "replytimeout") {
        int milliseconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), milliseconds);
        // The margin is set within this condition, and only after the number has parsed in full.
        // setTurnaroundMargin() returning false counts as out of range and gives the same message.
        if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
            !m_tool.monitor.setTurnaroundMargin(std::chrono::milliseconds(milliseconds))) {
            return "replytimeout needs milliseconds from " +
                   std::to_string(MinTurnaroundMargin.count()) + " to " +
                   std::to_string(MaxTurnaroundMargin.count());
        }
        return std::nullopt;
    }
    // Without a provisioning run the name falls through and is reported as nothing to set, just as
    // a misspelt one is.
    if (setting == "newaddress" && m_provisioning.run != nullptr) {
        return setNewAddress(value);
    }
    if (m_wake != nullptr) {
        return setWake(setting, value);
    }
    return "nothing to set by the name '" + std::string(setting) + "'";
}

std::optional<std::string> ScriptRun::setWake(std::string_view setting, std::string_view value) {
    if (setting == "wakewait") {
        if (value != "on" && value != "off") {
            return std::string("wakewait needs on or off");
        }
        m_wake->setEnabled(value == "on");
        return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Worked out once for both numeric settings, but judged only after the name is known, so an
    // unknown name is reported as such whatever its value.
    const bool whole = !value.empty() && error == std::errc{} && end == value.data() + value.size();
    if (setting == "probe") {
        if (!whole || !m_wake->setProbeInterval(std::chrono::milliseconds(number))) {
            return "probe needs milliseconds from " +
                   std::to_string(WakeQueue::MinProbeInterval.count()) + " to " +
                   std::to_string(WakeQueue::MaxProbeInterval.count());
        }
        return std::nullopt;
    }
    if (setting == "expiry") {
        if (!whole || !m_wake->setExpiry(std::chrono::seconds(number))) {
            return "expiry needs seconds from " + std::to_string(WakeQueue::MinExpiry.count()) +
                   " to " + std::to_string(WakeQueue::MaxExpiry.count());
        }
        return std::nullopt;
    }
    return "nothing to set by the name '" + std::string(setting) + "'";
}

// Looks the name up in a fixed order: the reports of the tool, the run and the queue, then the
// window's controls, then the tool's state. The first match wins, so a new name placed early hides
// a control of the same name.
std::optional<std::string> ScriptRun::valueOf(std::string_view name) {
    auto& window = m_tool.window;
    if (name == "status") {
        const auto& last = m_tool.lastExchange();
        // Before the first exchange the status is an empty text, not an error, so a script may
        // print it at any time.
        return last ? statusText(*last, m_wording) : std::string{};
    }
    if (name == "exchanges") {
        return countersLine(m_tool.monitor.counters());
    }
    if (name == "provision" && m_provisioning.run != nullptr) {
        const ProvisionResult& result = m_provisioning.run->result();
        // The result also says Running before any run was started, hence "none". An apply line
        // returns only after its run has ended, so a later print shows that run's outcome.
        return result.outcome == ProvisionOutcome::Running ? std::string("none")
                                                           : provisionLine(result);
    }
    if (name == "queue" && m_wake != nullptr) {
        return std::to_string(m_wake->waiting().size());
    }
    // A product text of the window (the parity list's 无校验) reads in the wording's words;
    // numbers and hex have no translation and stay as they are.
    if (const TextField* field = findTextField(window, name)) {
        return m_wording.translate("core", field->text);
    }
    if (const Label* label = findLabel(window, name)) {
        return m_wording.translate("core", label->caption);
    }
    if (const ListControl* list = findList(window, name)) {
        return m_wording.translate("core", list->text());
    }
    if (name == "indicator") {
        return imageName(window.indicator.top());
    }
    if (name == "Timer2") {
        return std::to_string(window.Timer2.interval) + "," + flag(window.Timer2.enabled);
    }
    if (name == "PortOpen") {
        return flag(m_tool.MSComm1.PortOpen());
    }
    if (name == "RThreshold") {
        return std::to_string(m_host.receiveThreshold());
    }
    return stateValue(m_tool.state, name);
}

std::optional<std::string> ScriptRun::apply(std::string_view rest) {
    const std::string path(trim(rest));
    if (path.empty()) {
        return std::string("apply needs a profile file");
    }
    // The file is read and parsed before anything is started, so a faulty profile ends the script
    // without a request having gone out.
    const auto profile = readProfileFile(path, m_wording);
    if (const auto* error = std::get_if<ProfileError>(&profile)) {
        return "profile " + profileErrorText(path, *error);
    }
    ProvisioningRun& run = *m_provisioning.run;
    // The profile and address are given to the run by value, so nothing in this method has to stay
    // alive for it.
    if (!m_provisioning.start({std::get<Profile>(profile), m_newAddress})) {
        return std::string("a provisioning run is going on");
    }
    // The run moves on only while the host handles events, which happens inside wait(). A stop is
    // noticed after at most one slice; the run is then cancelled, and the method returns without
    // adding a record.
    while (run.running()) {
        if (m_host.stopped()) {
            run.cancel();
            return std::nullopt;
        }
        m_host.wait(ApplyWaitSlice);
    }
    std::string reason;
    // A run that ended as failed is recorded like any other and does not stop the script, which
    // can ask for the outcome with `print provision`. Only a record that could not be appended is
    // an error here.
    if (m_provisioning.record != nullptr && !m_provisioning.record->append(run.result(), reason)) {
        return "record: " + reason;
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRun::setNewAddress(std::string_view value) {
    if (value == "off") {
        m_newAddress.reset();
        return std::nullopt;
    }
    int address = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), address);
    // The range is checked on the int before it is narrowed; 257 cast to uint8_t first would
    // become 1 and be accepted.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        address < LowestNewAddress || address > HighestNewAddress) {
        return std::string("newaddress needs an address from 1 to 250, or off");
    }
    m_newAddress = static_cast<std::uint8_t>(address);
    return std::nullopt;
}

} // namespace

// Writes a message as one line of output instead of opening a box, so nobody has to acknowledge
// it. Text and title are translated, while the labels and icon words stay fixed for programs that
// read them.
void PrintingOutlet::show(const Message& message) {
    m_out << "message: " << m_wording.translate("core", message.text)
          << " | title: " << m_wording.translate("core", message.title)
          << " | icon: " << (message.icon == MessageIcon::Warning ? "warning" : "none")
          << std::endl;
}

namespace {

// Returns 0 at the end of the script or when the host has stopped, and 2 at the first line that
// cannot be read or carried out. Blank lines and comments are counted, so the number in the error
// matches the one an editor shows.
int runLines(std::istream& script, ScriptRun& run, const ScriptHost& host, std::ostream& out,
             std::ostream& err) {
    std::string line;
    std::size_t scriptBytes = 0;
    for (int number = 1;; ++number) {
        if (host.stopped()) {
            return 0;
        }
        const LineRead read = readLine(script, line, scriptBytes);
        // Asked again because reading may block for a long time on a pipe or terminal. A line that
        // arrives after the stop is not carried out.
        if (read == LineRead::End || host.stopped()) {
            return 0;
        }
        auto reason = readFailure(read);
        if (!reason) {
            reason = run.runLine(line);
        }
        if (reason) {
            // What was printed so far comes out before the error, which keeps the two in order
            // where both streams go to the same place.
            out.flush();
            err << "script:" << number << ": " << *reason << std::endl;
            return 2;
        }
    }
}

} // namespace

int runOperatorScript(std::istream& script, Tool& tool, ScriptHost& host, std::ostream& out,
                      std::ostream& err, WakeQueue* wake, const Wording& wording,
                      ScriptProvisioning provisioning) {
    if (wake != nullptr) {
        // The callback holds out and wording by reference, so both must live for as long as the
        // queue may still call it.
        wake->setOnEnded([&out, &wording](const EndedRequest& ended) {
            out << "wake: " << wakeOutcomeText(ended) << " | "
                << requestMeaning(ended.request.request.bytes, wording);
            if (!ended.detail.empty()) {
                out << " (" << wording.translate("core", ended.detail) << ")";
            }
            out << std::endl;
        });
    }
    ScriptRun run(tool, host, out, wake, wording, std::move(provisioning));
    const int status = runLines(script, run, host, out, err);
    // Whatever still waits is told, not dropped without a word.
    if (wake != nullptr) {
        // Comes after the last line and before the return, while the callback above is still in
        // place to print what ends here. The script's status is already settled and does not
        // change.
        wake->cancelAll(translatable("core", "工具已关闭"));
    }
    return status;
}

} // namespace kv7000
