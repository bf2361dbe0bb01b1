#pragma once

#include "core/VnBaseList.h"
#include "core/VnMessage.h"

// Owning list of messages: every answer of one discovery burst. It never
// travels, so it is a plain owning list without a wire form.
class VnMessageList : public VnBaseList<VnMessage> {};
