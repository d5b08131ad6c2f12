// Keeps est_os a real library while it has no other source.
namespace est {}
