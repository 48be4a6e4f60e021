#include "service/ServiceJson.h"

#include <picojson.h>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace KestrelApp::ServiceJson {

using detail::Kind;
using detail::Node;

namespace {

// Answers are read by simdjson. What it refuses is read again by the small recursive reader the client has always
// used, so that everything that reader accepted is still accepted the same way: numbers such as "01" or "2.",
// bytes that are no UTF-8 inside strings, numbers of more digits than 64 bits hold, deeper nesting.
//
// Within simdjson's depth limit the older reader's own rule (at most 100 nested arrays, no object inside 100
// arrays) always holds, so a document simdjson takes is one the older reader takes too, with the same values.
constexpr size_t FastDepth = 100;
// The older reader recurses once per level and only limits arrays; deeper nesting than this is refused before it
// runs, where it would otherwise run out of stack.
constexpr int MaxNesting = 1000;
// A parser that read answers up to this size is kept for the next one; one that read a larger answer is dropped,
// so one huge answer does not hold its memory for the rest of the run.
constexpr size_t KeptParserCapacity = 256 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Fills a document's nodes. Texts are copied into the text store when there is one; otherwise they stay where
// the parser put them.
class Builder
{
public:
    explicit Builder(std::vector<Node>& nodes) : m_nodes(nodes) {}
    Builder(std::vector<Node>& nodes, char* texts, size_t capacity) : m_nodes(nodes), m_texts(texts), m_room(capacity)
    {
    }

    bool overflowed() const { return m_overflowed; }

    // A new node, named by the key when it belongs to an object; its index.
    size_t add(Kind kind, std::string_view key)
    {
        Node& node = m_nodes.emplace_back();
        node.kind = kind;
        if (key.data()) {
            node.key = keep(key);
            node.keyLength = static_cast<quint32>(key.size());
        }
        return m_nodes.size() - 1;
    }
    void addBool(bool value, std::string_view key) { m_nodes[add(Kind::Bool, key)].boolean = value; }
    void addNumber(double value, std::string_view key) { m_nodes[add(Kind::Number, key)].number = value; }
    void addString(std::string_view text, std::string_view key)
    {
        const size_t index = add(Kind::String, key);
        const char* kept = keep(text);
        m_nodes[index].text = kept;
        m_nodes[index].textLength = static_cast<quint32>(text.size());
    }
    // Ends the container at index: everything added since is inside it.
    void close(size_t index) { m_nodes[index].span = static_cast<quint32>(m_nodes.size() - index); }

private:
    const char* keep(std::string_view text)
    {
        if (!m_texts)
            return text.data();
        if (text.size() > m_room) {
            m_overflowed = true;
            return m_texts;
        }
        char* at = m_texts + m_used;
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        m_used += text.size();
        m_room -= text.size();
        return at;
    }

    std::vector<Node>& m_nodes;
    char* m_texts = nullptr;
    size_t m_used = 0;
    size_t m_room = 0;
    bool m_overflowed = false;
};

// --- The fast reader --------------------------------------------------------------------------------------------

void addFast(Builder& builder, simdjson::dom::element element, std::string_view key)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        const size_t index = builder.add(Kind::Array, key);
        const simdjson::dom::array items(element.get_array().value_unsafe());
        for (simdjson::dom::element item : items)
            addFast(builder, item, {});
        builder.close(index);
        break;
    }
    case element_type::OBJECT: {
        const size_t index = builder.add(Kind::Object, key);
        const simdjson::dom::object members(element.get_object().value_unsafe());
        for (simdjson::dom::key_value_pair member : members)
            addFast(builder, member.value, member.key);
        builder.close(index);
        break;
    }
    // Every number is held as the double the older reader made of its text; converting an integer rounds it to
    // the same nearest double.
    case element_type::INT64:
        builder.addNumber(static_cast<double>(element.get_int64().value_unsafe()), key);
        break;
    case element_type::UINT64:
        builder.addNumber(static_cast<double>(element.get_uint64().value_unsafe()), key);
        break;
    case element_type::DOUBLE:
        builder.addNumber(element.get_double().value_unsafe(), key);
        break;
    case element_type::STRING:
        builder.addString(element.get_string().value_unsafe(), key);
        break;
    case element_type::BOOL:
        builder.addBool(element.get_bool().value_unsafe(), key);
        break;
    case element_type::NULL_VALUE:
        builder.add(Kind::Null, key);
        break;
    }
}

// The parser of a thread no document holds; a document takes it, or a new one when it is taken.
std::unique_ptr<simdjson::dom::parser>& idleParser()
{
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    return parser;
}

simdjson::dom::parser* takeParser()
{
    std::unique_ptr<simdjson::dom::parser>& idle = idleParser();
    return idle ? idle.release() : new simdjson::dom::parser();
}

// True when simdjson read the whole text as one value.
bool readFast(const QByteArray& text, simdjson::dom::parser& parser, Builder& builder)
{
    const auto length = static_cast<size_t>(text.size());
    if (parser.capacity() < length || parser.max_depth() != FastDepth) {
        if (parser.allocate(std::max(length, parser.capacity()), FastDepth) != simdjson::SUCCESS)
            return false;
    }
    simdjson::dom::element root;
    if (parser.parse(text.constData(), length, true).get(root) != simdjson::SUCCESS)
        return false;
    addFast(builder, root, {});
    return true;
}

// --- The older reader -------------------------------------------------------------------------------------------

// The deepest nesting of arrays and objects outside strings, counted until it passes the limit.
bool nestsWithin(const QByteArray& text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

void addOlder(Builder& builder, const picojson::value& value, std::string_view key)
{
    if (value.is<picojson::array>()) {
        const size_t index = builder.add(Kind::Array, key);
        for (const picojson::value& item : value.get<picojson::array>())
            addOlder(builder, item, {});
        builder.close(index);
    } else if (value.is<picojson::object>()) {
        // The older reader keeps the last of equal keys, so each key is there once.
        const size_t index = builder.add(Kind::Object, key);
        for (const auto& [name, member] : value.get<picojson::object>())
            addOlder(builder, member, name);
        builder.close(index);
    } else if (value.is<double>()) {
        builder.addNumber(value.get<double>(), key);
    } else if (value.is<std::string>()) {
        builder.addString(value.get<std::string>(), key);
    } else if (value.is<bool>()) {
        builder.addBool(value.get<bool>(), key);
    } else {
        builder.add(Kind::Null, key);
    }
}

bool readOlder(const QByteArray& text, Builder& builder)
{
    if (!nestsWithin(text, MaxNesting))
        return false;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    picojson::value value;
    std::string error;
    const char* rest = picojson::parse(value, begin, end, &error);
    if (!error.empty())
        return false;
    // The older reader stops after the first value; anything but white space after it is not one JSON text.
    while (rest != end && isBlank(*rest))
        ++rest;
    if (rest != end)
        return false;
    addOlder(builder, value, {});
    return true;
}

} // namespace

// --- Document ---------------------------------------------------------------------------------------------------

Document::Document(const QByteArray& text)
{
    m_nodes.reserve(static_cast<size_t>(text.size()) / 16 + 4);
    m_parser.reset(takeParser());
    {
        Builder builder(m_nodes);
        if (readFast(text, *m_parser, builder))
            return;
    }
    m_parser.reset();
    m_nodes.clear();
    // No text taken from the answer, keys and strings unescaped, is longer than the answer itself.
    const auto capacity = static_cast<size_t>(text.size());
    m_texts.reset(new char[capacity + 1]);
    Builder builder(m_nodes, m_texts.get(), capacity);
    if (!readOlder(text, builder) || builder.overflowed())
        m_nodes.clear();
}

void detail::ParserReturn::operator()(simdjson::dom::parser* parser) const
{
    std::unique_ptr<simdjson::dom::parser> returned(parser);
    std::unique_ptr<simdjson::dom::parser>& idle = idleParser();
    if (!idle && returned->capacity() <= KeptParserCapacity)
        idle = std::move(returned);
}

// --- Views ------------------------------------------------------------------------------------------------------

Object Value::asObject() const
{
    if (!isObject())
        return {};
    return Object(m_node + 1, m_node + m_node->span);
}

Array Value::asArray() const
{
    if (!isArray())
        return {};
    return Array(m_node + 1, m_node + m_node->span);
}

Value Object::get(std::string_view key) const
{
    const Node* found = nullptr;
    for (const Node* member = m_begin; member != m_end; member += member->span) {
        if (member->keyView() == key)
            found = member;
    }
    return Value(found);
}

void Object::get(const std::string_view* keys, Value* found, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
        found[i] = Value();
    for (const Node* member = m_begin; member != m_end; member += member->span) {
        const std::string_view name = member->keyView();
        if (name.empty())
            continue;
        for (size_t i = 0; i < count; ++i) {
            const std::string_view key = keys[i];
            if (key.size() == name.size() && key[0] == name[0] && std::memcmp(key.data(), name.data(), key.size()) == 0)
                found[i] = Value(member);
        }
    }
}

QByteArray Object::bytesOr(std::string_view key, const QByteArray& fallback) const
{
    const auto text = stringOf(key);
    return text ? QByteArray(text->data(), static_cast<qsizetype>(text->size())) : fallback;
}

bool isObject(const QByteArray& text)
{
    return Document(text).object().exists();
}

} // namespace KestrelApp::ServiceJson
