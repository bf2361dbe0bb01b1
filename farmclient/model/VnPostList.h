/*
 * Declares the list of VnPost records under type 134 and XML name "post_list".
 */
#pragma once

#include "core/VnList.h"
#include "model/VnPost.h"

VN_NAMED_LIST(VnPostList, VnPost, 134, "post_list");
