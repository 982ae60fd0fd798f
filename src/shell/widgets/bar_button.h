#pragma once
// A button of a window's bar: named for lookups and tests, and never taking
// the keyboard focus, so the window's keys keep working after a click.

#include <QPushButton>
#include <QString>

inline QPushButton *barButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
