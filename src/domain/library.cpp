// Keeps the domain library non-empty while its features are headers only.
namespace orvane::domain { void keep_library_nonempty() {} }
