/*
 * Keeps the exchanges in arrival order, renders each as a table row, and filters those rows for a
 * view. TrafficModel holds the records and turns an exchange into cell text, row colour and CSV
 * only when asked, so nothing formatted is stored. OutcomeFilter sits between it and the view and
 * decides row by row from the outcome and, while frozen, from the source row number. That number
 * shifts whenever the oldest record goes, so the filter relies on the model announcing each
 * removal and reset before it happens.
 */
#include "qt/traffic_model.h"

#include "monitor/exchange_csv.h"
#include "monitor/exchange_text.h"
#include "protocol/hex_text.h"
#include "protocol/request_frame.h"
#include "qt/exchange_log_file.h"
#include "qt/qt_wording.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <chrono>

namespace kv7000 {
namespace {

// Puts the space before each byte but the first, so the text has none at the end; no bytes give an
// empty string, and thus an empty cell.
QString hexBytes(const std::vector<std::uint8_t>& bytes) {
    QString text;
    for (const std::uint8_t byte : bytes) {
        if (!text.isEmpty()) {
            text += QLatin1Char(' ');
        }
        text += QString::fromStdString(FormatHex(byte));
    }
    return text;
}

// The switch has no default, so a compiler can warn when a new kind is left out. Noise leaves the
// switch and takes the last return, as would a value outside the enumeration.
QString kindWord(ExchangeKind kind) {
    switch (kind) {
    case ExchangeKind::Read:
        return TrafficModel::tr("读寄存器");
    case ExchangeKind::Write:
        return TrafficModel::tr("写参数");
    case ExchangeKind::AddressChange:
        return TrafficModel::tr("改地址");
    case ExchangeKind::AddressRead:
        return TrafficModel::tr("读地址");
    case ExchangeKind::OtherRequest:
        return TrafficModel::tr("其他请求");
    case ExchangeKind::Upload:
        return TrafficModel::tr("上传");
    case ExchangeKind::Noise:
        break;
    }
    return TrafficModel::tr("噪声");
}

// Pale backgrounds, so the text stays readable: green answered, yellow uploads, red faults.
QColor outcomeColour(Outcome outcome) {
    switch (outcome) {
    case Outcome::Answered:
        return {220, 245, 220};
    case Outcome::Late:
        return {215, 232, 250};
    case Outcome::Upload:
        return {250, 245, 205};
    case Outcome::Noise:
        return {235, 235, 235};
    case Outcome::Exception:
    case Outcome::WrongStation:
        return {255, 225, 190};
    // These three share the red after the switch, which also serves as the fallback.
    case Outcome::BadCrc:
    case Outcome::CutShort:
    case Outcome::NoReply:
        break;
    }
    return {255, 210, 210};
}

} // namespace

TrafficModel::TrafficModel(std::size_t capacity, QObject* parent)
    : QAbstractTableModel(parent)
    , m_records(capacity) {}

// The new exchange always lands in the last row. With a capacity of 3 and three records held, row
// 0 is removed first, two remain, and the new one goes in as row 2.
void TrafficModel::add(const Exchange& exchange) {
    if (m_records.size() == m_records.capacity()) {
        // The removal is announced on its own, before the insertion: views shift their selection
        // by it, and OutcomeFilter lowers its frozen row count on the same signal.
        beginRemoveRows({}, 0, 0);
        m_records.dropOldest();
        endRemoveRows();
    }
    const int row = static_cast<int>(m_records.size());
    beginInsertRows({}, row, row);
    m_records.add(exchange);
    endInsertRows();
}

void TrafficModel::clear() {
    // A reset makes attached views forget their selection and positions; a frozen OutcomeFilter
    // hears it too and sets its row count to 0.
    beginResetModel();
    m_records.clear();
    endResetModel();
}

// The row is a source row from 0 to rowCount() - 1, not a row of the filter: callers map proxy
// rows first. It is not checked here, and a negative one would turn into a huge index.
const Exchange& TrafficModel::exchangeAt(int row) const {
    return m_records.at(static_cast<std::size_t>(row));
}

// Rows come out in the order given, so the caller sorts them if they should run by time. An empty
// list gives the header line alone.
std::string TrafficModel::csv(const std::vector<int>& rows) const {
    std::string text = exchangeCsvHeader() + "\n";
    for (const int row : rows) {
        const Exchange& exchange = exchangeAt(row);
        text +=
            exchangeCsvRow(exchange, isoTime(wallTime(exchange.sent)).toStdString(), qtWording()) +
            "\n";
    }
    return text;
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent must report no rows; otherwise views
    // would take the model for a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Exchange& exchange = exchangeAt(index.row());
    // Answered before the column is looked at, so the whole row gets one colour.
    if (role == Qt::BackgroundRole) {
        return QBrush(outcomeColour(exchange.outcome));
    }
    // The tool tip gets the same text as the cell, which lets the operator read what a narrow
    // column cuts off.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case Time:
        return wallTime(exchange.sent).toString(QStringLiteral("HH:mm:ss.zzz"));
    case Kind:
        return exchange.search ? tr("查找 · %1").arg(kindWord(exchange.kind))
                               : kindWord(exchange.kind);
    case Station:
        return exchange.station;
    case Request:
        return hexBytes(exchange.request);
    case Reply:
        return hexBytes(exchange.reply);
    case Meaning:
        return QString::fromStdString(exchangeMeaning(exchange, qtWording()));
    case RoundTrip:
        // Without a measured round trip the cell stays empty rather than showing 0. A measured
        // 12345 microseconds becomes 12.345 and is shown as "12.3 ms".
        if (!exchange.roundTrip) {
            return {};
        }
        return QStringLiteral("%1 ms").arg(
            std::chrono::duration<double, std::milli>(*exchange.roundTrip).count(), 0, 'f', 1);
    case OutcomeColumn:
        return QString::fromStdString(statusText(exchange, qtWording()));
    case Link:
        // An exchange that names no transport is shown as one on the serial line.
        return exchange.transport.empty() ? tr("串口") : QString::fromStdString(exchange.transport);
    default:
        return {};
    }
}

QStringList TrafficModel::widestTexts(Column column) {
    switch (column) {
    case Time:
        return {QStringLiteral("00:00:00.000")};
    case Kind: {
        QStringList words;
        // Each kind is measured both alone and with the search prefix, the two forms data() can
        // show.
        for (const ExchangeKind kind :
             {ExchangeKind::Read, ExchangeKind::Write, ExchangeKind::AddressChange,
              ExchangeKind::AddressRead, ExchangeKind::OtherRequest, ExchangeKind::Upload,
              ExchangeKind::Noise}) {
            words << kindWord(kind) << tr("查找 · %1").arg(kindWord(kind));
        }
        return words;
    }
    case Station:
        return {QStringLiteral("250")};
    case Request: {
        // A whole request of the form, in each hex digit: fonts draw some digits wider.
        QStringList requests;
        // Gives sixteen candidates, one per digit: "00 00 ...", "11 11 ..." and so on, each
        // RequestFrameSize bytes long and spaced as hexBytes() does it. The caller measures them
        // all and keeps the widest.
        for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
            QStringList bytes;
            for (std::size_t i = 0; i < RequestFrameSize; ++i) {
                bytes.append(QString(2, digit));
            }
            requests.append(bytes.join(QLatin1Char(' ')));
        }
        return requests;
    }
    case RoundTrip:
        return {QStringLiteral("9999.9 ms")};
    case OutcomeColumn: {
        // A read of seven registers answered slowly, and one never answered.
        constexpr std::size_t SevenRegisterReply = 19;
        Exchange answered;
        answered.outcome = Outcome::Answered;
        answered.reply.resize(SevenRegisterReply);
        answered.roundTrip = std::chrono::milliseconds(9999);
        Exchange unanswered;
        unanswered.outcome = Outcome::NoReply;
        unanswered.replyTimeout = std::chrono::milliseconds(9999);
        return {QString::fromStdString(statusText(answered, qtWording())),
                QString::fromStdString(statusText(unanswered, qtWording()))};
    }
    // The link column ends here too, besides the reply and the meaning, so its header alone sets
    // its starting width.
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles, such as font or alignment, keep Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case Time:
        return tr("时间");
    case Kind:
        return tr("类型");
    case Station:
        return tr("站");
    case Request:
        return tr("请求");
    case Reply:
        return tr("回复");
    case Meaning:
        return tr("含义");
    case RoundTrip:
        return tr("往返");
    case OutcomeColumn:
        return tr("结果");
    case Link:
        return tr("线路");
    default:
        return {};
    }
}

OutcomeFilter::OutcomeFilter(QObject* parent)
    : QSortFilterProxyModel(parent) {}

// The model must be a TrafficModel, because filterAcceptsRow() casts to it without a check.
void OutcomeFilter::setSourceModel(QAbstractItemModel* model) {
    QSortFilterProxyModel::setSourceModel(model);
    // The oldest rows go once the records are full, or all of them on clear: the rows shown
    // while frozen move up with them.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // Only the removed rows that lie before the mark count. With 100 frozen rows,
                // removing row 0 leaves 99, and removing rows 95 to 110 takes off min(110, 99) -
                // 95 + 1 = 5 and leaves 95. Without this, each dropped row would let one newer row
                // slip into the frozen view.
                if (m_frozenRows && first < *m_frozenRows) {
                    *m_frozenRows -= std::min(last, *m_frozenRows - 1) - first + 1;
                }
            });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Zero, not an empty optional: the view stays frozen, now on nothing, and rows added after
        // a clear remain hidden until it is released.
        if (m_frozenRows) {
            m_frozenRows = 0;
        }
    });
}

// Needs the source model to be set, since freezing asks it for its row count.
void OutcomeFilter::setFrozen(bool frozen) {
    // Freezing twice must not move the mark, or rows that arrived since the first freeze would
    // appear.
    if (frozen == this->frozen()) {
        return;
    }
    m_frozenRows = frozen ? std::optional(sourceModel()->rowCount()) : std::nullopt;
    // Rows already turned away are not looked at again by themselves; this brings in those held
    // back while frozen.
    invalidateFilter();
}

// Works while frozen as well: the choice then applies among the frozen rows.
void OutcomeFilter::setOutcomeShown(Outcome outcome, bool shown) {
    if (shown) {
        m_hidden.erase(outcome);
    } else {
        m_hidden.insert(outcome);
    }
    invalidateFilter();
}

bool OutcomeFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // Qt asks about every inserted row, so this is what keeps new exchanges out of a frozen view.
    // With a mark of 100, rows 0 to 99 may show and row 100 may not.
    if (m_frozenRows && sourceRow >= *m_frozenRows) {
        return false;
    }
    const auto* traffic = static_cast<const TrafficModel*>(sourceModel());
    return outcomeShown(traffic->exchangeAt(sourceRow).outcome);
}

} // namespace kv7000
