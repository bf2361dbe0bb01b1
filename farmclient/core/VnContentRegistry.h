#pragma once

class VnPack;

// The table from the wire type code of a message content to the class that
// reads it (VnMessage::mapobj). The rows live in VnContentTypes.def.
class VnContentRegistry {
public:
    struct Entry {
        int code;
        const char* className;
        const char* xmlName;
        // Null while the class is not part of the library yet.
        VnPack* (*create)();
    };

    // A new, empty object of the class registered for the code; null when the
    // code has no class (nothing is written anywhere).
    static VnPack* create(int code);
    // True when a received content of this code is decoded.
    static bool registered(int code);
    // Every row of the table, built or not, in ascending code order.
    static const Entry* entries(int& count);

private:
    static const Entry* find(int code);
};
