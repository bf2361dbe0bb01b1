#pragma once

namespace cache {

/// An entry of the cache registry. What refreshing and freeing mean is the
/// entry's business; freeing keeps the entry usable.
class ICacheable {
public:
    virtual ~ICacheable() = default;

    void update() { update_(); }
    void free() { free_(); }

protected:
    virtual void update_() = 0;
    virtual void free_() = 0;
};

}  // namespace cache
