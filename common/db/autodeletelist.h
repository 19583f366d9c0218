#pragma once

#include <QDebug>
#include <QList>

// A list of pointers to heap records with one shared walking cursor
// (first()/next()). It deletes its elements only when its owner has set
// autoDelete; otherwise it just forgets them, as they belong to someone else.
// Copying a list shares the pointers and never copies the records; the copy
// does not own them.
template <class T>
class AutoDeleteList
{
    QList<T *> m_list;

public:
    using iterator = typename QList<T *>::iterator;
    using const_iterator = typename QList<T *>::const_iterator;

    AutoDeleteList() = default;
    AutoDeleteList(const AutoDeleteList &other) : m_list(other.m_list) {}
    ~AutoDeleteList() { clear(); }

    // Shares the other list's pointers and resets the cursor. A list that
    // owned its elements gives up ownership, as its new elements belong to the
    // other list; the elements it owned until now and that the other list
    // does not hold are deleted first.
    AutoDeleteList &operator=(const AutoDeleteList &other)
    {
        if (this == &other)
            return *this;
        if (autoDelete) {
            qDebug("deep copy mapped to simple copy!!");
            while (!m_list.isEmpty()) {
                T *element = m_list.takeFirst();
                if (element && !other.m_list.contains(element) && !m_list.contains(element))
                    delete element;
            }
            autoDelete = false;
        }
        m_list = other.m_list;
        cursor = 0;
        return *this;
    }

    void setAutoDelete(bool flag) { autoDelete = flag; }
    bool isAutoDelete() const { return autoDelete; }

    // Walking: first() restarts, next() moves on; null at the end.
    T *first()
    {
        cursor = 0;
        return m_list.isEmpty() ? nullptr : m_list.at(0);
    }
    T *next()
    {
        if (cursor < m_list.size())
            ++cursor;
        else
            cursor = m_list.size();
        return cursor < m_list.size() ? m_list.at(cursor) : nullptr;
    }
    // The element that first() or next() gave last, null at the end.
    T *current() const { return cursor >= 0 && cursor < m_list.size() ? m_list.at(cursor) : nullptr; }

    // Empties the list; deletes the elements when autoDelete is set. The
    // cursor stays as it is.
    void clear()
    {
        if (!autoDelete) {
            m_list.clear();
            return;
        }
        while (!m_list.isEmpty()) {
            T *element = m_list.takeFirst();
            // An element held twice is deleted once, when its last entry goes.
            if (element && !m_list.contains(element))
                delete element;
        }
    }

    void append(T *element) { m_list.append(element); }
    void prepend(T *element) { m_list.prepend(element); }
    void insert(int index, T *element) { m_list.insert(index, element); }
    AutoDeleteList &operator<<(T *element)
    {
        m_list.append(element);
        return *this;
    }

    int count() const { return m_list.size(); }
    int size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    T *at(int index) const { return m_list.at(index); }
    T *operator[](int index) const { return m_list.at(index); }
    T *value(int index) const { return m_list.value(index, nullptr); }
    int indexOf(const T *element) const { return m_list.indexOf(const_cast<T *>(element)); }
    bool contains(const T *element) const { return m_list.contains(const_cast<T *>(element)); }
    T *firstElement() const { return m_list.isEmpty() ? nullptr : m_list.first(); }
    T *lastElement() const { return m_list.isEmpty() ? nullptr : m_list.last(); }
    void replace(int index, T *element)
    {
        T *old = m_list.at(index);
        m_list.replace(index, element);
        dispose(old);
    }
    void swapItemsAt(int i, int j) { m_list.swapItemsAt(i, j); }
    void move(int from, int to) { m_list.move(from, to); }

    // Removing deletes the element when autoDelete is set.
    void removeAt(int index) { dispose(m_list.takeAt(index)); }
    void removeFirst() { dispose(m_list.takeFirst()); }
    void removeLast() { dispose(m_list.takeLast()); }
    bool removeOne(T *element)
    {
        if (!m_list.removeOne(element))
            return false;
        dispose(element);
        return true;
    }
    int removeAll(T *element)
    {
        const int n = m_list.removeAll(element);
        if (n > 0)
            dispose(element);
        return n;
    }

    // Taking hands the element to the caller and never deletes it.
    T *takeAt(int index) { return m_list.takeAt(index); }
    T *takeFirst() { return m_list.takeFirst(); }
    T *takeLast() { return m_list.takeLast(); }

    const QList<T *> &toList() const { return m_list; }

    iterator begin() { return m_list.begin(); }
    iterator end() { return m_list.end(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    const_iterator cbegin() const { return m_list.cbegin(); }
    const_iterator cend() const { return m_list.cend(); }

    // Index of the element that first() or next() gave last; equals the
    // count after the end was reached.
    int cursor = 0;
    bool autoDelete = false;

private:
    void dispose(T *element)
    {
        if (autoDelete && element && !m_list.contains(element))
            delete element;
    }
};
