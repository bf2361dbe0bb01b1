/*
 * Carries the message as UTF-8 inside std::runtime_error, from which message() decodes it again;
 * the further information and the fatal flag, true until changed, are set after construction.
 */
#include "exception/VornUIError.h"

namespace exception {

VornUIError::VornUIError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

QString VornUIError::message() const {
    return QString::fromUtf8(what());
}

void VornUIError::setFurtherInformation(const QString& furtherInformation) {
    furtherInformation_ = furtherInformation;
}

QString VornUIError::furtherInformation() const {
    return furtherInformation_;
}

void VornUIError::setIsFatal(bool isFatal) {
    isFatal_ = isFatal;
}

bool VornUIError::isFatal() const {
    return isFatal_;
}

}  // namespace exception
