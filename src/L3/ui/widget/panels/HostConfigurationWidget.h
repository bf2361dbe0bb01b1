#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>

#include "type/VornWorker.h"
#include "ui/widget/panels/TableItemSetter.h"

class VnString;
class Ui_HostConfigurationWidget;

namespace ui {
namespace widget {

/// Three-way comparison of client strings (1, -1, 0) by their own byte-wise
/// order, the empty string first; for sorting client string lists.
int vnCompareStrings(const VnString* a, const VnString* b);

/// The configuration of one worker as a two-column option table, asked of
/// the worker itself in the background. The table shows "Connecting to
/// worker..." while the request runs and "Could not connect to worker."
/// when the worker is not active or did not answer. A newer setWorker call
/// always wins: an older request's answer is dropped.
class HostConfigurationWidget : public QWidget {
    Q_OBJECT
public:
    explicit HostConfigurationWidget(QWidget* parent = nullptr);
    ~HostConfigurationWidget() override;

    void setWorker(const std::shared_ptr<type::VornWorker>& worker);
    /// The options on display (name to value).
    const QMap<QString, QString>& options() const { return options_; }

    /// The worker's options, or the single key "Could not connect to
    /// worker." when the worker gave none. Blocks for at most the short
    /// time-out of this one request; runs on a pool thread.
    static QMap<QString, QString> fetchOptions(const QString& workerName);

signals:
    void updateRequired();

public slots:
    void updateTable();

private:
    Ui_HostConfigurationWidget* form_;
    TableItemSetter setter_;
    QMap<QString, QString> options_;
    quint64 request_ = 0;
};

}  // namespace widget
}  // namespace ui
