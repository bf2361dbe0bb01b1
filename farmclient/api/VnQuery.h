#pragma once

#include "api/VnFieldList.h"
#include "api/VnFilterList.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// The request content of the job and worker queries: the record fields the
// reply is to fill (one name per element), the filters that select the
// records, the largest number of records (0: all) and the ordering clause
// ("id DESC"). The supervisor evaluates it; the client only carries it.
class VnQuery : public VnPack {
public:
    enum { kType = 24 };

    VnQuery() = default;
    VnQuery(const VnQuery& other);
    VnQuery& operator=(const VnQuery& other);
    ~VnQuery() override;

    // Both lists replaced by copies of other's, then limit and ordering.
    void copy(const VnQuery& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h); not named
    // fields(), which gives the field list.
    static const VnFieldTable& wireFields();
    const VnFieldTable* fieldTable() const override { return &wireFields(); }
    VnString typeXML() const override { return VnString("query"); }

    // The query's own lists; what the caller pushes, the query owns.
    VnFilterList& filters() { return filters_; }
    const VnFilterList& filters() const { return filters_; }
    VnFieldList& fields() { return fields_; }
    const VnFieldList& fields() const { return fields_; }
    int limit() const { return limit_; }
    void limit(int n) { limit_ = n; }
    VnString order_by() const { return order_by_; }
    void order_by(const VnString& text) { order_by_ = text; }

private:
    VnFilterList filters_;
    VnFieldList fields_;
    int limit_ = 0;
    VnString order_by_;
};
