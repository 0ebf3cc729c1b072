/*
 * Turns configuration text into a JSON tree. parseConfigJson first offers the bytes to
 * PlainJsonReader and returns its tree if there is one; otherwise nlohmann's SAX parser reads them
 * and its events drive GuardedTreeBuilder. Values go into the innermost open container, and an
 * event handler that returns false ends the parse, leaving a message that is thrown as
 * ConfigCodingError.
 */
#include "ZavoRovu/model/ConfigCoding.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/model/PlainJsonReader.h"

#include <vector>

namespace zavorovu {

namespace {

using configcoding::json;

// Builds the document tree like nlohmann's own DOM parser, and also refuses nesting
// beyond the bound (before the tree grows that deep) and a key given twice in one
// object, which would otherwise silently keep only one of the two values.
class GuardedTreeBuilder final : public json::json_sax_t {
public:
    json take() { return std::move(root_); }
    const std::string& error() const { return error_; }

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t&) override { return refuse("the document holds binary data"); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // The entry is made at once, holding null, and slot_ remembers it for the value that
        // follows. An existing entry is left alone and reported, so {"a":1,"a":2} is refused at
        // the second key.
        auto& object = open_.back()->get_ref<json::object_t&>();
        const auto [entry, inserted] = object.try_emplace(name);
        if (!inserted) return refuse("the document holds the key \"" + name + "\" twice in one object");
        slot_ = &entry->second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        return refuse(std::string("the document is not valid JSON: ") + error.what());
    }

private:
    // Returns the address where the value now sits, which open needs for a new container.
    json* place(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            auto& array = container.get_ref<json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool put(json value) {
        place(std::move(value));
        return true;
    }

    bool open(json::value_t type) {
        // Checked before place, so a refused container never enters the tree.
        if (open_.size() >= static_cast<std::size_t>(maximumConfigDocumentDepth)) {
            return refuse("the document is nested deeper than " + decimal::formatInteger(maximumConfigDocumentDepth) +
                          " levels");
        }
        // Only the innermost open container grows, so pointers to the others hold.
        open_.push_back(place(json(type)));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    bool refuse(std::string message) {
        // The first message is the one kept.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    json root_;
    // Addresses inside root_, outermost first; the size is the current depth.
    std::vector<json*> open_;
    // Used only while an object is innermost, where a key event comes before each value. Map
    // entries do not move, so the address holds.
    json* slot_ = nullptr;
    std::string error_;
};

}  // namespace

json parseConfigJson(std::string_view bytes) {
    // No tree is not yet an error: the full parser decides and supplies the message.
    if (auto tree = configcoding::PlainJsonReader(bytes).read()) return std::move(*tree);
    GuardedTreeBuilder builder;
    const bool parsed = json::sax_parse(bytes.begin(), bytes.end(), &builder);
    if (!parsed) {
        throw ConfigCodingError(builder.error().empty() ? std::string("the document is not valid JSON")
                                                        : builder.error());
    }
    return builder.take();
}

}  // namespace zavorovu
