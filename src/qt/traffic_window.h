#pragma once

#include "qt/traffic_model.h"

#include <QWidget>
#include <set>

class QCheckBox;
class QLabel;
class QTableView;

namespace kv7000 {

// The traffic window: every exchange on the line, newest at the bottom, followed unless the
// operator scrolls up; a filter by outcome, pause, clear, copy of the selected rows and save as
// CSV. Not modal: the form stays usable beside it.
class TrafficWindow : public QWidget {
    Q_OBJECT

public:
    explicit TrafficWindow(QWidget* parent = nullptr);

    // A new exchange; kept while paused, shown once the view follows again.
    void add(const Exchange& exchange);
    TrafficModel& model() { return m_model; }
    QTableView* view() const { return m_view; }
    // Writes every row (not only the shown ones) as CSV, whole or not at all, into a regular
    // file or a new one; false with the reason in `error`.
    bool save(const QString& path, QString* error) const;
    // Asks for a file and saves into it, telling the operator when it fails.
    void saveAs();
    void copySelection() const;

    // The outcomes whose rows are hidden; the operator's choice, or one made for them.
    std::set<Outcome> hiddenOutcomes() const;
    void setHiddenOutcomes(const std::set<Outcome>& hidden);

signals:
    // The operator showed or hid the rows of an outcome.
    void filterChanged();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // At the newest row and not paused.
    bool following() const;
    void showDropped();
    void sizeColumns();

    TrafficModel m_model;
    OutcomeFilter m_filter;
    QTableView* m_view;
    QCheckBox* m_pause;
    QLabel* m_dropped;
    // Whether the view followed the newest row when the window was hidden. A hidden window does
    // not scroll with each exchange, which lays the whole table out each time; it catches up when
    // shown again.
    bool m_followWhenShown = true;
};

} // namespace kv7000
