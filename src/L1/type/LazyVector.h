#pragma once

#include <QVector>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

namespace type {

// A record's list member that may be made only when it is first read. The
// GUI's lists load every job of the farm, while only a pane ever reads a
// job's package tree: a record can hold what the tree is made from (a
// `Source`) and make the entries on the first read.
//
// Reads behave like those of a QVector. Copies of a record share the source:
// whichever copy is read first makes the entries, once, for all of them, and
// that first read may come from any thread, also from two at once. Any
// change (assignment, resize, append, a non-const element) first takes the
// entries as a list of the member's own, which then no longer shares the
// source; changes need the same care as those of a QVector.
template <typename T>
class LazyVector {
public:
    // What the entries are made from. make() is called at most once, by the
    // first read of any record that shares the source.
    class Source {
    public:
        virtual ~Source() = default;

    protected:
        virtual QVector<T> make() = 0;

    private:
        friend class LazyVector;
        const QVector<T>& entries() {
            std::call_once(made_, [this] { entries_ = make(); });
            return entries_;
        }
        std::once_flag made_;
        QVector<T> entries_;
    };

    LazyVector() = default;
    LazyVector(const QVector<T>& entries) : own_(entries) {}        // NOLINT: like a QVector
    LazyVector(QVector<T>&& entries) : own_(std::move(entries)) {}  // NOLINT
    LazyVector(std::initializer_list<T> entries) : own_(entries) {}

    LazyVector& operator=(const QVector<T>& entries) {
        own_ = entries;
        source_.reset();
        return *this;
    }
    LazyVector& operator=(QVector<T>&& entries) {
        own_ = std::move(entries);
        source_.reset();
        return *this;
    }
    LazyVector& operator=(std::initializer_list<T> entries) {
        own_ = entries;
        source_.reset();
        return *this;
    }

    // The entries are to be made from `source` when first read.
    void makeFrom(std::shared_ptr<Source> source) {
        own_ = QVector<T>();
        source_ = std::move(source);
    }
    // Whether the entries are yet to be made from a source (false once the
    // member holds entries of its own). A read does not change it.
    bool deferred() const { return source_ != nullptr; }
    // Empty without making anything: false while deferred.
    bool knownEmpty() const { return source_ == nullptr && own_.isEmpty(); }

    // The entries, made first if need be.
    const QVector<T>& get() const { return source_ ? source_->entries() : own_; }
    operator const QVector<T>&() const { return get(); }  // NOLINT: reads like a QVector
    // The entries as the member's own, for a change.
    QVector<T>& edit() {
        if (source_) {
            own_ = source_->entries();
            source_.reset();
        }
        return own_;
    }

    int size() const { return get().size(); }
    int count() const { return get().count(); }
    int length() const { return get().length(); }
    bool isEmpty() const { return get().isEmpty(); }
    bool empty() const { return get().empty(); }
    const T& at(int i) const { return get().at(i); }
    const T& operator[](int i) const { return get()[i]; }
    const T& first() const { return get().first(); }
    const T& last() const { return get().last(); }
    typename QVector<T>::const_iterator begin() const { return get().begin(); }
    typename QVector<T>::const_iterator end() const { return get().end(); }
    typename QVector<T>::const_iterator cbegin() const { return get().cbegin(); }
    typename QVector<T>::const_iterator cend() const { return get().cend(); }
    typename QVector<T>::const_iterator constBegin() const { return get().constBegin(); }
    typename QVector<T>::const_iterator constEnd() const { return get().constEnd(); }

    T& operator[](int i) { return edit()[i]; }
    void append(const T& entry) { edit().append(entry); }
    void push_back(const T& entry) { edit().push_back(entry); }
    void resize(int size) { edit().resize(size); }
    void reserve(int size) { edit().reserve(size); }
    void removeLast() { edit().removeLast(); }
    // Lets the entries go with their memory (QVector::clear() keeps the
    // capacity, and copies a shared list first).
    void clear() {
        own_ = QVector<T>();
        source_.reset();
    }

private:
    QVector<T> own_;
    std::shared_ptr<Source> source_;
};

}  // namespace type
