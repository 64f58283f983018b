#pragma once

#include <QVector>

// Per-second values, oldest first, holding at most `capacity` of them: each append drops the
// oldest values beyond it. A lowered capacity takes effect at the next append.
template <typename T> class BoundedHistory
{
public:
    explicit BoundedHistory(int p_capacity = 0) : m_capacity(p_capacity) {}

    int capacity() const { return m_capacity; }
    void setCapacity(int p_capacity) { m_capacity = p_capacity; }

    void append(const T& p_value)
    {
        m_values.append(p_value);
        const int excess = m_values.size() - m_capacity;
        if (excess > 0)
            m_values.remove(0, excess);
    }

    void clear() { m_values.clear(); }
    int size() const { return m_values.size(); }
    const QVector<T>& values() const { return m_values; }

private:
    QVector<T> m_values;
    int m_capacity;
};
