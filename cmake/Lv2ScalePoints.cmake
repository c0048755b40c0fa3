# Placeholder; filled once the generated ttl is known.
