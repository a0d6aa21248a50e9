#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace kv7000 {

struct ToolOptions;

// The command-line options of provisioning: --apply-profile, --save-profile and the options that
// go with them.
class ProvisionOptions {
public:
    ProvisionOptions();

    QList<QCommandLineOption> options() const;
    // Takes the parsed values into `options`; why they are refused, or nothing.
    QString read(const QCommandLineParser& parser, ToolOptions& options) const;

private:
    QCommandLineOption m_apply;
    QCommandLineOption m_save;
    QCommandLineOption m_newAddress;
    QCommandLineOption m_record;
    QCommandLineOption m_baud;
};

} // namespace kv7000
