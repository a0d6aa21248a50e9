#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace kv7000 {

// A window of exact geometry drawn in whatever font the platform has: where the text of a label or
// a button does not fit its control, that control's font is made smaller, half a point
// at a time, until it fits (never below a size that stays readable). The geometry stays as it is.
// The labels in `keep` keep their font: their text is laid out around other controls.
void fitTexts(QWidget* window, const QList<const QWidget*>& keep = {});

// The same for a control whose text changes: its font becomes small enough for `widest`, the
// widest text it is to show, in `width` pixels.
void fitWidest(QWidget* control, const QString& widest, int width);

} // namespace kv7000
