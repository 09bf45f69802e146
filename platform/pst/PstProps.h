// platform/pst/PstProps.h — reading a 32-bit property that libpst does not keep (the follow-up
// flag) out of a message's property context: a heap-on-node holding a B-tree of properties.
#pragma once
#include <cstdint>
#include <string>

// The value of the 32-bit integer property PropId in the property context stored in Block (a
// node's first data block, decrypted); false when the block is no property context, the property is
// not there or not an integer, or any offset points outside the block.
bool FindIntProperty(const std::string& Block, uint16_t PropId, int32_t& Value);
