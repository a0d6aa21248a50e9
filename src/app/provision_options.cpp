/*
 * Declares the provisioning options and checks them against each other and against the rest of the
 * command line. read() first copies the file names into ToolOptions, then tests the combinations,
 * then the numbers, and returns the first complaint as text. An empty text means that everything
 * was accepted. The checks look at fields of ToolOptions that this code does not fill, so the
 * script, scan and port list choices must be in place before read() is called.
 */
#include "app/provision_options.h"

#include "app/command_line.h"

#include <algorithm>
#include <iterator>

namespace kv7000 {
namespace {

// The help text and the error message spell out this range, and the baud list too, as plain text,
// so a change here has to be made there as well.
constexpr int LowestNewAddress = 1;
constexpr int HighestNewAddress = 250;
// The baud list of the form.
constexpr int FormBauds[] = {2400, 4800, 9600, 19200};

} // namespace

ProvisionOptions::ProvisionOptions()
    : m_apply(QStringLiteral("apply-profile"),
              QStringLiteral("Set up the sensor on COM1 (or on the one port named by --port) from "
                             "the profile FILE, read its settings back to prove them, and print "
                             "'provision: provisioned address=N' or 'provision: failed: REASON'. "
                             "Exit code 0 when provisioned, 1 when not, 2 for a wrong command "
                             "line or a file that cannot be read or written."),
              QStringLiteral("FILE"))
    , m_save(QStringLiteral("save-profile"),
             QStringLiteral("Read the settings of the sensor on COM1 (or on the one port named by "
                            "--port) and save them as a profile to FILE."),
             QStringLiteral("FILE"))
    , m_newAddress(QStringLiteral("new-address"),
                   QStringLiteral("With --apply-profile: give the sensor bus address N (1 to "
                                  "250), last, once no device answers at N."),
                   QStringLiteral("N"))
    , m_record(QStringLiteral("record"),
               QStringLiteral("Append one CSV row per provisioning attempt (--apply-profile, or "
                              "a script's apply lines) to FILE, flushed per row."),
               QStringLiteral("FILE"))
    , m_baud(QStringLiteral("baud"),
             QStringLiteral("With --apply-profile or --save-profile: the line's baud rate (2400, "
                            "4800, 9600 or 19200; default 9600)."),
             QStringLiteral("N")) {}

QList<QCommandLineOption> ProvisionOptions::options() const {
    return {m_apply, m_save, m_newAddress, m_record, m_baud};
}

// Values are stored as they pass, so after a refusal `options` may be partly filled and should not
// be used for a run.
QString ProvisionOptions::read(const QCommandLineParser& parser, ToolOptions& options) const {
    if (parser.isSet(m_apply)) {
        options.applyProfile = parser.value(m_apply);
    }
    if (parser.isSet(m_save)) {
        options.saveProfile = parser.value(m_save);
    }
    if (parser.isSet(m_record)) {
        options.record = parser.value(m_record);
    }
    // True for either kind of run; the checks below use it for what applies to both.
    const bool provisioning = options.applyProfile || options.saveProfile;
    if (options.applyProfile && options.saveProfile) {
        return QStringLiteral("--apply-profile and --save-profile go one at a time");
    }
    if (provisioning && (options.script || options.scan || options.listPorts)) {
        return QStringLiteral("--apply-profile and --save-profile go without --script, --scan "
                              "and --list-ports");
    }
    if (parser.isSet(m_newAddress)) {
        bool whole = false;
        const int address = parser.value(m_newAddress).toInt(&whole);
        // The pairing is tested before the number, so "--new-address 999" alone is told that
        // --apply-profile is needed and not that 999 is out of range.
        if (!options.applyProfile) {
            return QStringLiteral("--new-address goes with --apply-profile");
        }
        // `whole` is false for text such as "7a" or an empty value. So 250 is taken, while 251, 0
        // and "7a" are refused. runProvisionCommand relies on this range when it narrows the
        // address to one byte.
        if (!whole || address < LowestNewAddress || address > HighestNewAddress) {
            return QStringLiteral("--new-address needs an address from 1 to 250, not '%1'")
                .arg(parser.value(m_newAddress));
        }
        options.newAddress = address;
    }
    if (parser.isSet(m_baud)) {
        bool whole = false;
        const int baud = parser.value(m_baud).toInt(&whole);
        if (!provisioning) {
            return QStringLiteral("--baud goes with --apply-profile or --save-profile");
        }
        // Only an exact member of the list passes: 9600 is taken, 9601 and 115200 are not. The
        // list is that of the form because runProvisionCommand selects the rate there by its text,
        // and a rate without an entry would leave the selection unchanged.
        if (!whole ||
            std::find(std::begin(FormBauds), std::end(FormBauds), baud) == std::end(FormBauds)) {
            return QStringLiteral("--baud needs 2400, 4800, 9600 or 19200, not '%1'")
                .arg(parser.value(m_baud));
        }
        options.baud = baud;
    }
    // Saving a profile does not count here, since that run returns before any record row is
    // written.
    if (options.record && !options.applyProfile && !options.script) {
        return QStringLiteral("--record goes with --apply-profile or --script");
    }
    return {};
}

} // namespace kv7000
