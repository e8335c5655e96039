#pragma once

#include <string>
#include <string_view>

// Path text as the design's string path methods treat it: components split by
// "/", trailing slashes ignored (except for the root "/").

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/".
std::string lastPathComponent(std::string_view path);
// "/tmp/scratch.tiff" -> "/tmp"; "/tmp/" -> "/"; "scratch.tiff" -> ""; "/" -> "/".
std::string stringByDeletingLastPathComponent(std::string_view path);
// ("/tmp", "a") and ("/tmp/", "a") -> "/tmp/a"; ("", "a") -> "a".
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
// "/tmp/scratch.tiff" -> "tiff"; ".hidden" and "/tmp/" -> "".
std::string pathExtension(std::string_view path);
// "/tmp/scratch.tiff" -> "/tmp/scratch"; "/tmp/" -> "/tmp".
std::string stringByDeletingPathExtension(std::string_view path);
// The path without trailing slashes; "/" stays "/".
std::string stringByTrimmingTrailingSlashes(std::string_view path);
