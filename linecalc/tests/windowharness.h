/*
 * Turns a row number into the object name of a field, unit box or result label and fetches that
 * widget through one checked lookup, so callers need no null test.
 */
#pragma once
// Finding the main window's widgets by their object names, for the window tests.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include "unitcombobox.h"

namespace windowharness {

template <class T>
T *child(const QWidget &w, const QString &name)
{
    // findChild searches all levels and gives null for a wrong type as well as a wrong name;
    // qFatal then ends the run.
    T *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no widget %s", qPrintable(name));
    return c;
}
inline QLineEdit *field(const QWidget &w, int row) { return child<QLineEdit>(w, QString("parameter%1").arg(row)); }
inline QLineEdit *rfField(const QWidget &w, int row) { return child<QLineEdit>(w, QString("rf%1").arg(row)); }
inline QLabel *result(const QWidget &w, int row) { return child<QLabel>(w, QString("result%1").arg(row)); }
inline UnitComboBox *unit(const QWidget &w, int row) { return child<UnitComboBox>(w, QString("unit%1").arg(row)); }
inline void select(const QWidget &w, int type) { child<QListWidget>(w, "typeList")->setCurrentRow(type); }

} // namespace windowharness
