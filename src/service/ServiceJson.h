#pragma once

// Reading the service's JSON answers. A key counts only when it is present with the expected JSON type;
// otherwise the caller's default applies. Of two equal keys in one object the later one counts.

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class parser;
}

namespace KestrelApp::ServiceJson {

namespace detail {

// Gives a parser back for the next document of its thread.
struct ParserReturn
{
    void operator()(simdjson::dom::parser* parser) const;
};

enum class Kind : quint8 { Null, Bool, Number, String, Array, Object };

// One value of a parsed answer in document order; a container is followed by the values inside it.
struct Node
{
    Kind kind = Kind::Null;
    bool boolean = false;
    // This node and every node inside it.
    quint32 span = 1;
    // The key naming it when it belongs to an object.
    const char* key = nullptr;
    quint32 keyLength = 0;
    quint32 textLength = 0;
    union {
        double number;
        const char* text;
    };
    Node() : number(0) {}
    std::string_view keyView() const { return {key, keyLength}; }
};

} // namespace detail

class Object;
class Array;

// A value of an answer, or none (an absent key). It stays valid as long as its Document.
class Value
{
public:
    Value() = default;

    bool exists() const { return m_node != nullptr; }
    bool isObject() const { return m_node && m_node->kind == detail::Kind::Object; }
    bool isArray() const { return m_node && m_node->kind == detail::Kind::Array; }
    std::optional<bool> asBool() const
    {
        if (!m_node || m_node->kind != detail::Kind::Bool)
            return std::nullopt;
        return m_node->boolean;
    }
    // A JSON number truncated towards zero and held to the int32 range.
    std::optional<qint32> asInt32() const;
    std::optional<std::string_view> asString() const
    {
        if (!m_node || m_node->kind != detail::Kind::String)
            return std::nullopt;
        return std::string_view(m_node->text, m_node->textLength);
    }
    // Empty (absent) unless the value is of that type.
    Object asObject() const;
    Array asArray() const;

private:
    friend class Object;
    friend class Array;
    friend class Document;
    explicit Value(const detail::Node* node) : m_node(node) {}

    const detail::Node* m_node = nullptr;
};

class Object
{
public:
    Object() = default;

    bool exists() const { return m_begin != nullptr; }
    // The value of the key's last occurrence; absent when the key is not there.
    Value get(std::string_view key) const;
    // Looks up several keys (none of them empty) in one pass: found[i] is what get(keys[i]) gives.
    void get(const std::string_view* keys, Value* found, size_t count) const;

    std::optional<bool> boolOf(std::string_view key) const { return get(key).asBool(); }
    std::optional<qint32> int32Of(std::string_view key) const { return get(key).asInt32(); }
    std::optional<std::string_view> stringOf(std::string_view key) const { return get(key).asString(); }
    bool boolOr(std::string_view key, bool fallback) const { return boolOf(key).value_or(fallback); }
    qint32 int32Or(std::string_view key, qint32 fallback) const { return int32Of(key).value_or(fallback); }
    // The text of a string key as bytes; the fallback when absent or of another type.
    QByteArray bytesOr(std::string_view key, const QByteArray& fallback = {}) const;

private:
    friend class Value;
    Object(const detail::Node* begin, const detail::Node* end) : m_begin(begin), m_end(end) {}

    const detail::Node* m_begin = nullptr;
    const detail::Node* m_end = nullptr;
};

class Array
{
public:
    class Iterator
    {
    public:
        Value operator*() const { return Value(m_node); }
        Iterator& operator++()
        {
            m_node += m_node->span;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

    private:
        friend class Array;
        explicit Iterator(const detail::Node* node) : m_node(node) {}
        const detail::Node* m_node;
    };

    Array() = default;

    bool exists() const { return m_begin != nullptr; }
    Iterator begin() const { return Iterator(m_begin); }
    Iterator end() const { return Iterator(m_end); }

private:
    friend class Value;
    Array(const detail::Node* begin, const detail::Node* end) : m_begin(begin), m_end(end) {}

    const detail::Node* m_begin = nullptr;
    const detail::Node* m_end = nullptr;
};

// One answer, parsed. The whole text (surrounding white space aside) must be one JSON value; arrays nest at most
// 100 deep, and nothing nests deeper than 1000. A number too large for a double throws std::overflow_error.
class Document
{
public:
    explicit Document(const QByteArray& text);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isValid() const { return !m_nodes.empty(); }
    Value root() const { return isValid() ? Value(m_nodes.data()) : Value(); }
    // The root when it is an object; absent otherwise.
    Object object() const { return root().asObject(); }

private:
    std::vector<detail::Node> m_nodes;
    // What the texts of strings and keys point into: the parser that read the answer, or, for the older reader,
    // copies of them.
    std::unique_ptr<simdjson::dom::parser, detail::ParserReturn> m_parser;
    std::unique_ptr<char[]> m_texts;
};

// True when the whole text is one JSON object.
bool isObject(const QByteArray& text);

// A number truncated towards zero and held to the int32 range (not-a-number gives 0).
inline qint32 toInt32(double number)
{
    if (number != number)
        return 0;
    if (number >= 2147483647.0)
        return 2147483647;
    if (number <= -2147483648.0)
        return -2147483647 - 1;
    // In range: the conversion truncates towards zero.
    return static_cast<qint32>(number);
}

inline std::optional<qint32> Value::asInt32() const
{
    if (!m_node || m_node->kind != detail::Kind::Number)
        return std::nullopt;
    return toInt32(m_node->number);
}

} // namespace KestrelApp::ServiceJson
