#pragma once
// Shows the program's messages: information boxes and the short-lived
// warning banner. Lives on the UI thread.

#include "common/notifier.h"

#include <QPointer>

class QWidget;

class MessageBoxNotifier : public Notifier {
public:
    explicit MessageBoxNotifier(QWidget *parent = nullptr);
    void setParentWidget(QWidget *parent) { parent_ = parent; }
    void showInfo(const QString &text) override;
    void showInfoNoWait(const QString &text) override;
    void showWarning(const QString &text) override;

private:
    QPointer<QWidget> parent_;
};
