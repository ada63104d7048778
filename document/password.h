#pragma once
// Passwords of labels and of object locks.
//
// A label file we save never holds a password that can be turned back into the
// password: the label password field holds a salted Argon2id hash (libsodium),
// wrapped in the label password encoding (compression plus a base64-style text of
// our own alphabet); an object's lock password field holds the hash text itself.
// Labels saved before hashing hold the plain password in that encoding; they are
// still read, and saved with the hash.
// Data-source passwords are not handled here: they must stay usable to connect.

#include <optional>
#include <string>
#include <string_view>

#include "document/records.h"

namespace kv {

// The label password encoding: the compressed form (tag, length, zlib stream) of
// the bytes written with a 64-character alphabet, "=" padding. "" when the
// compression fails.
std::string encode_label_password(const Bytes& password);

// The bytes back, or an empty array for an empty text, a length that is not a
// multiple of 4, a character outside the alphabet, or a stream that does not
// inflate to exactly its stored length (at most MAX_DECODED_PASSWORD bytes).
Bytes decode_label_password(std::string_view encoded);

inline constexpr size_t MAX_DECODED_PASSWORD = 4096;

// The 64 characters of the encoding, in value order.
std::string_view label_password_alphabet();

// A salted slow hash of a password, as a self-describing text ("$argon2id$...").
// nullopt when hashing fails (out of memory).
std::optional<std::string> make_password_hash(std::string_view password);

// True when the text has the form make_password_hash produces.
bool is_password_hash(std::string_view stored);

// Compares a typed password with a stored one. A stored hash is verified; a
// stored text that is not a hash (lock passwords of labels made before hashing)
// is compared byte for byte. An empty stored text matches nothing.
bool check_password(std::string_view stored, std::string_view typed);

// Hash cost. Tests lower it to keep runs fast; the default is libsodium's
// interactive level.
void set_password_hash_cost(unsigned long long ops_limit, size_t mem_limit);
void reset_password_hash_cost();

} // namespace kv
