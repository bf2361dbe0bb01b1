#pragma once

#include <QString>
#include <stdexcept>

namespace exception {

/// The program's error: a message, an optional detail shown below it and
/// whether the program has to end once the error has been shown.
class VornUIError : public std::runtime_error {
public:
    explicit VornUIError(const QString& message);
    ~VornUIError() override = default;

    VornUIError(const VornUIError&) = default;
    VornUIError& operator=(const VornUIError&) = default;

    /// The message as given to the constructor (what() holds it as UTF-8).
    QString message() const;

    void setFurtherInformation(const QString& furtherInformation);
    QString furtherInformation() const;

    void setIsFatal(bool isFatal);
    bool isFatal() const;

    virtual void virt() {}

private:
    QString furtherInformation_;
    bool isFatal_ = true;
};

}  // namespace exception
