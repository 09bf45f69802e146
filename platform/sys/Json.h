// platform/sys/Json.h — reading JSON text into a plain tree.
#pragma once
#include <string>
#include <vector>

struct TJsonMember;

struct TJson {
  enum TKind { jNull, jBool, jNumber, jString, jArray, jObject };
  TKind Kind = jNull;
  bool Bool = false;
  double Number = 0;
  std::string Str;  // UTF-8
  std::vector<TJson> Items;
  std::vector<TJsonMember> Members;

  bool IsArray() const { return Kind == jArray; }
  bool IsString() const { return Kind == jString; }
  bool IsObject() const { return Kind == jObject; }
  const TJson* Member(const std::string& Name) const;  // nullptr when absent or not an object
};

struct TJsonMember {
  std::string Name;
  TJson Value;
};

// False for text that is not one complete JSON value, is nested too deeply, or is longer than MaxBytes.
bool ParseJson(const std::string& Text, TJson& Out, size_t MaxBytes = 16u << 20);
