/*
 * Declares the list of subscriptions, with type code 153 and XML name "subscription_list".
 */
#pragma once

#include "core/VnList.h"
#include "model/VnSubscription.h"

VN_NAMED_LIST(VnSubscriptionList, VnSubscription, 153, "subscription_list");
