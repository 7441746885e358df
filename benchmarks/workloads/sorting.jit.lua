function Ascending(a, b) return a - b end

function QuickSort(items, low, high, compare)
  if low >= high then return end
  local pivot, i, j = items[bit.rshift(low + high, 1)], low, high
  while i <= j do
    while compare(items[i], pivot) < 0 do i = i + 1 end
    while compare(items[j], pivot) > 0 do j = j - 1 end
    if i <= j then
      items[i], items[j] = items[j], items[i]
      i, j = i + 1, j - 1
    end
  end
  QuickSort(items, low, j, compare)
  QuickSort(items, i, high, compare)
end

local sum, seed = 0, 1
for round = 1, 40 do
  local items = {}
  for _ = 1, 5000 do
    seed = (seed * 75 + 74) % 65537
    items[#items + 1] = seed
  end
  QuickSort(items, 1, #items, Ascending)
  sum = (sum + items[round * 100]) % 100003
end
print("= " .. sum)
