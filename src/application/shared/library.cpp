// Keeps the application library non-empty while its features are headers only.
namespace orvane::app { void keep_library_nonempty() {} }
