// The error types of the model.
//
// InputError: bad input (a missing file, a short record, a letter in a numeric
// field, a count that does not fit).  main() prints
//   hydrostrat: error: FILE:LINE: message
// and exits with status 2.
//
// ModelStop: a fatal condition of the model itself (a negative surface-layer
// thickness at the timestep floor, too few segments left in a branch, a
// non-finite value in the state).  Its message goes to hs.err and main() exits
// with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace hs {

class InputError : public std::runtime_error {
public:
    // line 0 means the error concerns the file as a whole (it is missing, say).
    InputError(std::string file, int line, std::string card, std::string field,
               std::string message)
        : std::runtime_error(compose(file, line, card, field, message)),
          file_(std::move(file)), line_(line), card_(std::move(card)),
          field_(std::move(field)), message_(std::move(message)) {}

    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& card() const { return card_; }
    const std::string& field() const { return field_; }
    const std::string& message() const { return message_; }

private:
    static std::string compose(const std::string& file, int line, const std::string& card,
                               const std::string& field, const std::string& message) {
        std::string s = file;
        if (line > 0) {
            s += ':';
            s += std::to_string(line);
        }
        s += ": ";
        if (!card.empty()) {
            s += "card ";
            s += card;
            s += ": ";
        }
        if (!field.empty()) {
            s += "field ";
            s += field;
            s += ": ";
        }
        s += message;
        return s;
    }
    std::string file_;
    int line_;
    std::string card_;
    std::string field_;
    std::string message_;
};

class ModelStop : public std::runtime_error {
public:
    explicit ModelStop(const std::string& message) : std::runtime_error(message) {}
};

// A NaN or infinity found in the state; names the array and the cell.
class NonFiniteValue : public ModelStop {
public:
    explicit NonFiniteValue(const std::string& message) : ModelStop(message) {}
};

}  // namespace hs
