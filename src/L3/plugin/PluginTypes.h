#pragma once
// The selection providers: one per menu context, each turning the current
// selection of the main window into the user data a plug-in of that
// context runs with. ints for jobs, one string list for workers,
// "<job>:<order>" texts for frames, "<job>:<instance>" texts for instances.
#include <QVariant>

namespace plugin {

class ISelectionSource;

class IPluginType {
public:
    virtual ~IPluginType();
    QVariant getUserData() const { return getUserData_(); }

protected:
    virtual QVariant getUserData_() const = 0;
};

/// Provider of the "job" context: a QVariantList of the selected job ids (ints).
class JobPluginType : public IPluginType {
public:
    explicit JobPluginType(ISelectionSource* window);

protected:
    QVariant getUserData_() const override;

private:
    ISelectionSource* window_;
};

/// Provider of the "host" context: a QStringList of the selected worker names.
class HostPluginType : public IPluginType {
public:
    explicit HostPluginType(ISelectionSource* window);

protected:
    QVariant getUserData_() const override;

private:
    ISelectionSource* window_;
};

/// Provider of the "frame" context: a QVariantList of "<job>:<order>" texts.
class FramePluginType : public IPluginType {
public:
    explicit FramePluginType(ISelectionSource* window);

protected:
    QVariant getUserData_() const override;

private:
    ISelectionSource* window_;
};

/// Provider of "instance" (running false) and "runningInstance" (running
/// true): a QVariantList of "<job>:<instance>" texts.
class InstancePluginType : public IPluginType {
public:
    InstancePluginType(ISelectionSource* window, bool running);

protected:
    QVariant getUserData_() const override;

private:
    ISelectionSource* window_;
    bool running_;
};

}  // namespace plugin
