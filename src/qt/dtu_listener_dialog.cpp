/*
 * Shows a DTU listener's settings, starts and stops it, and lists its DTUs and the connections
 * closed last. Values travel as DtuListenTexts: showTexts() fills the fields, shownTexts() reads
 * them back, and startListening() has them checked before the listener starts and saves them only
 * if it did. The listener's signals go through scheduleRefresh() and a timer to refresh(), which
 * redraws the state from the listener. While hidden, the dialog still notes closings but draws
 * nothing until showEvent(). Closing it leaves the listener running.
 */
#include "qt/dtu_listener_dialog.h"

#include "qt/tool_port.h"
#include "qt/tool_settings.h"
#include "transport/dtu_entry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kv7000 {
namespace {

// The closed connections the dialog keeps to show: the latest, whatever a flood of callers does.
constexpr std::size_t MaxClosingsShown = 100;
// Signals arriving within 300 ms share one rebuild of the table, so they cause about three a
// second at most.
constexpr int RefreshMs = 300;

QSpinBox* numberBox(QWidget* parent, const char* name, WholeNumberRange range, int value,
                    const QString& suffix = {}) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range comes before the value: a new box allows 0 to 99 and would cut 256 connections to
    // 99.
    box->setRange(range.low, range.high);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

int seconds(std::chrono::milliseconds time) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

} // namespace

// The listener is kept by reference and has to outlive the dialog. The fields are built before
// showTexts() and refresh() run, as both use them.
DtuListenerDialog::DtuListenerDialog(DtuListener& listener, const ToolPort& port,
                                     ToolSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_listener(listener)
    , m_port(port)
    , m_settings(settings) {
    setWindowTitle(tr("DTU 接入"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildSettings());

    auto* listLabel = new QLabel(tr("接入的 DTU (每个是端口列表中的一个端口):"), this);
    layout->addWidget(listLabel);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("dtuList"));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setMinimumSectionSize(40);
    layout->addWidget(m_table, 1);

    layout->addWidget(new QLabel(tr("最近关闭的连接:"), this));
    m_closed = new QPlainTextEdit(this);
    m_closed->setObjectName(QStringLiteral("dtuClosings"));
    m_closed->setReadOnly(true);
    m_closed->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Five whole lines; the rest scroll.
    const int margins =
        2 * (m_closed->frameWidth() + static_cast<int>(m_closed->document()->documentMargin()));
    m_closed->setFixedHeight(m_closed->fontMetrics().lineSpacing() * 5 + margins);
    layout->addWidget(m_closed);

    auto* close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("dtuClose"));
    // Leaves Enter to the start button, the dialog's default; an auto-default button would take
    // the key while it has the focus.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
    connect(&m_listener, &DtuListener::dtusChanged, this, [this] { scheduleRefresh(); });
    connect(&m_listener, &DtuListener::dtuRegistered, this, [this] { scheduleRefresh(); });
    // Goes straight to noteClosing(), since the line must be recorded even while the dialog is
    // hidden.
    connect(&m_listener, &DtuListener::connectionClosed, this, &DtuListenerDialog::noteClosing);

    // What a running listener uses comes before the saved texts, which may differ from it.
    showTexts(m_listener.isListening() ? textsOf(m_listener) : m_settings.dtuListen());
    refresh();
    resize(860, 600);
}

// The widgets made here have the group box as their parent; refresh() relies on this to find the
// fields it locks while the listener runs, so a new field needs the same parent.
QWidget* DtuListenerDialog::buildSettings() {
    m_settingsBox = new QGroupBox(tr("监听"), this);
    auto* outer = new QVBoxLayout(m_settingsBox);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    m_address = new QLineEdit(m_settingsBox);
    m_address->setObjectName(QStringLiteral("dtuAddress"));
    m_address->setPlaceholderText(QStringLiteral("0.0.0.0:9000"));
    m_address->setToolTip(tr("IP 地址:端口。0.0.0.0 为本机所有 IPv4 地址, 127.0.0.1 只有本机, "
                             "[::] 为 IPv6"));
    grid->addWidget(new QLabel(tr("地址:端口"), m_settingsBox), 0, 0);
    grid->addWidget(m_address, 0, 1);

    m_registration = new QComboBox(m_settingsBox);
    m_registration->setObjectName(QStringLiteral("dtuRegistration"));
    // The order matters: showTexts() uses the value of a RegistrationKind as the index. The data
    // is the word that shownTexts() writes into the registration text.
    m_registration->addItem(tr("整个首包 (文本)"), QStringLiteral("first"));
    m_registration->addItem(tr("前 N 字节 (文本)"), QStringLiteral("bytes"));
    m_registration->addItem(tr("前 N 字节 (十六进制)"), QStringLiteral("hex"));
    m_registrationBytes = numberBox(m_settingsBox, "dtuRegistrationBytes",
                                    {1, static_cast<int>(MaxRegistrationBytes)}, 15, tr(" 字节"));
    // Index 0 takes the whole first packet and needs no byte count.
    connect(m_registration, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_registrationBytes->setEnabled(index > 0); });
    auto* registration = new QHBoxLayout;
    registration->addWidget(m_registration, 1);
    registration->addWidget(m_registrationBytes);
    grid->addWidget(new QLabel(tr("身份读取"), m_settingsBox), 0, 2);
    grid->addLayout(registration, 0, 3);

    m_prefix = new QLineEdit(m_settingsBox);
    m_prefix->setObjectName(QStringLiteral("dtuPrefix"));
    m_prefix->setPlaceholderText(tr("无"));
    m_prefix->setToolTip(tr("从身份前去掉的文本; 不以它开头的注册包被拒绝"));
    grid->addWidget(new QLabel(tr("去掉前缀"), m_settingsBox), 1, 0);
    grid->addWidget(m_prefix, 1, 1);

    m_heartbeat = new QLineEdit(m_settingsBox);
    m_heartbeat->setObjectName(QStringLiteral("dtuHeartbeat"));
    m_heartbeat->setPlaceholderText(tr("无; 文本或 hex:十六进制"));
    m_heartbeat->setToolTip(tr("等于它的数据包从线路的字节中取出, 计为 DTU 的心跳"));
    grid->addWidget(new QLabel(tr("心跳包"), m_settingsBox), 1, 2);
    grid->addWidget(m_heartbeat, 1, 3);

    m_allowList = new QLineEdit(m_settingsBox);
    m_allowList->setObjectName(QStringLiteral("dtuAllowList"));
    m_allowList->setPlaceholderText(tr("无: 接受所有身份"));
    m_allowList->setToolTip(tr("只接受文件中的身份, 每行一个 (# 开始注释)"));
    m_allowList->setMinimumWidth(m_allowList->fontMetrics().horizontalAdvance(QLatin1Char('x')) *
                                 48);
    auto* browse = new QPushButton(tr("浏览..."), m_settingsBox);
    browse->setObjectName(QStringLiteral("dtuAllowListBrowse"));
    connect(browse, &QPushButton::clicked, this, [this] { chooseAllowList(); });
    auto* allowList = new QHBoxLayout;
    allowList->addWidget(m_allowList, 1);
    allowList->addWidget(browse);
    // A whole row, so that a path shows whole.
    grid->addWidget(new QLabel(tr("允许列表"), m_settingsBox), 2, 0);
    grid->addLayout(allowList, 2, 1, 1, 3);

    // The boxes start with the listener's own defaults, which showTexts() leaves in place for a
    // number missing from the saved texts.
    const DtuLimits defaults;
    m_maxConnections =
        numberBox(m_settingsBox, "dtuMaxConnections", MaxConnectionsRange, defaults.maxConnections);
    m_registrationTime = numberBox(m_settingsBox, "dtuRegistrationTime", RegistrationTimeRange,
                                   seconds(defaults.registrationTime), tr(" s"));
    m_idleTime = numberBox(m_settingsBox, "dtuIdleTime", IdleTimeRange, seconds(defaults.idleTime),
                           tr(" s"));
    auto* limits = new QHBoxLayout;
    limits->addWidget(m_registrationTime);
    limits->addSpacing(12);
    limits->addWidget(new QLabel(tr("空闲时限"), m_settingsBox));
    limits->addWidget(m_idleTime);
    limits->addStretch();
    grid->addWidget(new QLabel(tr("最多连接"), m_settingsBox), 3, 0);
    auto* connections = new QHBoxLayout;
    connections->addWidget(m_maxConnections);
    connections->addStretch();
    grid->addLayout(connections, 3, 1);
    grid->addWidget(new QLabel(tr("注册时限"), m_settingsBox), 3, 2);
    grid->addLayout(limits, 3, 3);

    m_repeated = new QCheckBox(tr("每个数据包前都重复注册包 (逐包去掉)"), m_settingsBox);
    m_repeated->setObjectName(QStringLiteral("dtuRepeatedRegistration"));
    grid->addWidget(m_repeated, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* run = new QHBoxLayout;
    m_start = new QPushButton(tr("启动"), m_settingsBox);
    m_start->setObjectName(QStringLiteral("dtuStart"));
    m_start->setDefault(true);
    m_stop = new QPushButton(tr("停止"), m_settingsBox);
    m_stop->setObjectName(QStringLiteral("dtuStop"));
    m_status = new QLabel(m_settingsBox);
    m_status->setObjectName(QStringLiteral("dtuListenStatus"));
    run->addWidget(m_start);
    run->addWidget(m_stop);
    run->addWidget(m_status, 1);
    outer->addLayout(run);
    connect(m_start, &QPushButton::clicked, this, [this] { startListening(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stopListening(); });

    m_problem = new QLabel(m_settingsBox);
    m_problem->setObjectName(QStringLiteral("dtuProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    outer->addWidget(m_problem);
    return m_settingsBox;
}

// Reads the fields back into texts without checking them. Address and file lose surrounding
// blanks, but prefix and heartbeat stay as typed, because a space there can be part of the packet.
DtuListenTexts DtuListenerDialog::shownTexts() const {
    DtuListenTexts texts;
    texts.listen = m_address->text().trimmed();
    const QString kind = m_registration->currentData().toString();
    // Either the word alone or the word with the count: hex and 15 become hex:15.
    texts.registration = kind == QStringLiteral("first")
                             ? kind
                             : QStringLiteral("%1:%2").arg(kind).arg(m_registrationBytes->value());
    texts.prefix = m_prefix->text();
    texts.repeatedRegistration = m_repeated->isChecked();
    texts.allowList = m_allowList->text().trimmed();
    texts.heartbeat = m_heartbeat->text();
    texts.maxConnections = QString::number(m_maxConnections->value());
    texts.registrationTime = QString::number(m_registrationTime->value());
    texts.idleTime = QString::number(m_idleTime->value());
    return texts;
}

// The reverse of shownTexts(). Nothing is refused here: a registration text that does not parse
// shows the default rule.
void DtuListenerDialog::showTexts(const DtuListenTexts& texts) {
    m_address->setText(texts.listen);
    const auto rule =
        parseRegistrationRule(texts.registration.toStdString()).value_or(RegistrationRule{});
    m_registration->setCurrentIndex(static_cast<int>(rule.kind));
    // Set here as well, because currentIndexChanged does not come when the index stays the same.
    m_registrationBytes->setEnabled(rule.kind != RegistrationKind::FirstPacket);
    if (rule.kind != RegistrationKind::FirstPacket) {
        m_registrationBytes->setValue(static_cast<int>(rule.count));
    }
    m_prefix->setText(texts.prefix);
    m_repeated->setChecked(texts.repeatedRegistration);
    m_allowList->setText(texts.allowList);
    m_heartbeat->setText(texts.heartbeat);
    // A number not given keeps the default the box starts with.
    for (const auto& [box, text] : {std::pair{m_maxConnections, texts.maxConnections},
                                    std::pair{m_registrationTime, texts.registrationTime},
                                    std::pair{m_idleTime, texts.idleTime}}) {
        if (!text.isEmpty()) {
            // The box holds the result to its range: 20000 connections show as 10000, and a text
            // that is no number becomes 0 and then 1.
            box->setValue(text.toInt());
        }
    }
}

// Goes in three steps: check the texts, start the listener, save the texts. A refused value ends
// it before the listener is touched, and texts that did not work are not saved.
bool DtuListenerDialog::startListening() {
    const DtuListenTexts texts = shownTexts();
    DtuSettingProblem problem;
    const auto listen = readDtuListen(texts, &problem);
    QString error;
    if (!listen) {
        error = problemText(problem);
    } else if (QString reason; !startDtuListener(m_listener, *listen, &reason)) {
        error = tr("无法在 %1 监听: %2").arg(texts.listen, reason);
    }
    m_problem->setText(error);
    m_problem->setVisible(!error.isEmpty());
    if (error.isEmpty()) {
        m_settings.setDtuListen(texts);
    }
    refresh();
    return error.isEmpty();
}

void DtuListenerDialog::stopListening() {
    // stop() forgets the DTUs, so the refresh shows an empty table and opens the fields for
    // changes; their contents stay.
    m_listener.stop();
    refresh();
}

// Settings with a form of their own return from the switch; the three whole numbers leave it and
// share the sentence at the end.
QString DtuListenerDialog::problemText(const DtuSettingProblem& problem) {
    switch (problem.setting) {
    case DtuSetting::Listen:
        return tr("地址需为 IP 地址:端口, 如 0.0.0.0:9000、127.0.0.1:9000 或 [::]:9000, "
                  "而不是 '%1'")
            .arg(problem.value);
    case DtuSetting::Registration:
        return tr("身份读取需为 first、bytes:N 或 hex:N, N 为 1 到 %1, 而不是 '%2'")
            .arg(MaxRegistrationBytes)
            .arg(problem.value);
    case DtuSetting::Heartbeat:
        return tr("心跳包需为文本或 hex:十六进制, 1 到 %1 字节, 而不是 '%2'")
            .arg(MaxHeartbeatBytes)
            .arg(problem.value);
    case DtuSetting::AllowList:
        switch (problem.allowList.kind) {
        case AllowListProblem::Kind::Unreadable:
            return tr("允许列表: 无法读取 %1: %2").arg(problem.value, problem.allowList.reason);
        case AllowListProblem::Kind::TooLarge:
            return tr("允许列表: %1 太大, 不是允许列表").arg(problem.value);
        case AllowListProblem::Kind::NotAnIdentity:
            break;
        }
        // The length is twice the byte limit, because an identity read in hexadecimal has two
        // digits for each byte: 15 bytes make 30 characters.
        return tr("允许列表: %1 第 %2 行不是身份 (可打印文本, 两端无空格, 最多 %3 个字符)")
            .arg(problem.value)
            .arg(problem.allowList.line)
            .arg(2 * MaxRegistrationBytes);
    case DtuSetting::MaxConnections:
    case DtuSetting::RegistrationTime:
    case DtuSetting::IdleTime:
        break;
    }
    const QString name = problem.setting == DtuSetting::MaxConnections     ? tr("最多连接")
                         : problem.setting == DtuSetting::RegistrationTime ? tr("注册时限")
                                                                           : tr("空闲时限");
    // The value goes in last, so a percent sign and digit in it are not taken for another
    // argument's place.
    return tr("%1需为 %2 到 %3 的整数, 而不是 '%4'")
        .arg(name)
        .arg(rangeOf(problem.setting).low)
        .arg(rangeOf(problem.setting).high)
        .arg(problem.value);
}

// Catches up on what scheduleRefresh() passed over while the dialog was hidden. Fields are loaded
// again only while listening, so texts edited but not started remain.
void DtuListenerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_listener.isListening()) {
        showTexts(textsOf(m_listener));
    }
    refresh();
}

void DtuListenerDialog::chooseAllowList() {
    const QString path = QFileDialog::getOpenFileName(this, tr("允许列表"), m_allowList->text());
    if (!path.isEmpty()) {
        m_allowList->setText(path);
    }
}

// Makes one line of time, address, identity if there is one, and reason, and puts it on top. At
// most 100 are kept: the 101st pushes out the oldest, and one removal is enough because one line
// is added per call.
void DtuListenerDialog::noteClosing(const QString& remote, const QString& identity,
                                    const QString& reason) {
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + remote;
    if (!identity.isEmpty()) {
        line += QStringLiteral(" ") + identity;
    }
    m_closings.push_front(line + QStringLiteral(": ") + reason);
    if (m_closings.size() > MaxClosingsShown) {
        m_closings.pop_back();
    }
    scheduleRefresh();
}

void DtuListenerDialog::scheduleRefresh() {
    // A running timer is not started again: DTUs that send without a pause would otherwise put the
    // refresh off for as long as they do.
    if (isVisible() && !m_refresh.isActive()) {
        m_refresh.start();
    }
}

void DtuListenerDialog::refresh() {
    m_refresh.stop();
    const bool listening = m_listener.isListening();
    const auto all = m_listener.dtus();
    std::vector<DtuTableModel::Row> rows;
    rows.reserve(all.size());
    std::size_t connected = 0;
    for (const DtuStatus& dtu : all) {
        connected += dtu.connected ? 1 : 0;
        std::optional<int> number;
        // The port map is searched for the DTU's entry text, not its bare identity; a DTU that has
        // no entry there keeps an empty number.
        const QString entry = QString::fromStdString(dtuEntryText(dtu.identity));
        for (const auto& [n, device] : m_port.portMap().entries()) {
            if (device == entry) {
                number = n;
                break;
            }
        }
        rows.push_back({dtu, number});
    }
    // Compared before setRows() replaces the old rows. Columns are fitted only when the number of
    // DTUs changes, so that widths set by hand survive the changing byte counts.
    const bool newDtus = rows.size() != m_model.rows().size();
    m_model.setRows(std::move(rows));
    if (newDtus) {
        m_table->resizeColumnsToContents();
    }

    // findChildren() goes down through all levels, so labels and buttons are locked too. Stop,
    // status and problem are left out, as they matter while listening.
    for (QWidget* field : m_settingsBox->findChildren<QWidget*>()) {
        if (field != m_stop && field != m_status && field != m_problem) {
            field->setEnabled(!listening);
        }
    }
    // Has to follow the loop, which would enable the count for the whole first packet too.
    m_registrationBytes->setEnabled(!listening && m_registration->currentIndex() > 0);
    m_stop->setEnabled(listening);
    // Connections include those not yet registered, so that number can be higher than the one of
    // DTUs.
    m_status->setText(listening ? tr("正在监听 %1 · %2 个连接 · %3 个 DTU 已接入")
                                      .arg(m_listener.address())
                                      .arg(m_listener.connectionCount())
                                      .arg(connected)
                                : tr("未启动"));
    const QString closings = QStringList(m_closings.begin(), m_closings.end()).join('\n');
    // Setting the same text again would lose the reader's scroll position and selection.
    if (closings != m_closed->toPlainText()) {
        m_closed->setPlainText(closings);
    }
}

} // namespace kv7000
